#pragma once

// What data a lock guards, and which functions take, give back or need a lock,
// written where the compiler can check it: Clang's thread-safety analysis
// (-Wthread-safety, which scripts/lint.sh turns on) follows every lock through
// each function and reports a guarded member touched without its lock, a lock
// taken twice or never given back, a function called without the lock it needs.
// GCC, which builds the program, knows none of it: there the names expand to
// nothing and cost nothing.
//
// The locks the analysis knows are platform::Mutex and platform::RecursiveMutex
// (platform/sync.h) and the scoped locks beside them.

// Attributes can only be spelled through macros where one compiler lacks them.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#if defined(__clang__)
#define QUILLON_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define QUILLON_THREAD_ATTRIBUTE(x)
#endif

// On a class: its objects are locks; `kind` ("mutex") is how findings name them.
#define CAPABILITY(kind) QUILLON_THREAD_ATTRIBUTE(capability(kind))
// On a class: an object that holds the locks its constructor names until it
// goes out of scope (or its own unlock, where it has one).
#define SCOPED_CAPABILITY QUILLON_THREAD_ATTRIBUTE(scoped_lockable)

// On a member or global: read and written only with the lock held.
#define GUARDED_BY(lock) QUILLON_THREAD_ATTRIBUTE(guarded_by(lock))
// On a pointer or smart pointer: what it points at is reached only with the
// lock held (the pointer itself is not guarded).
#define PT_GUARDED_BY(lock) QUILLON_THREAD_ATTRIBUTE(pt_guarded_by(lock))

// On a lock member: where it stands in the order locks are taken.
#define ACQUIRED_BEFORE(...) QUILLON_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) QUILLON_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))

// On a function: the caller holds these locks when it calls, and still holds
// them when the function returns (exclusively, or at least shared).
#define REQUIRES(...) QUILLON_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) QUILLON_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))

// On a function: it takes these locks and returns holding them. Without
// arguments, on a member of a lock or a scoped lock: the object itself.
#define ACQUIRE(...) QUILLON_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) QUILLON_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
// On a function: it gives back locks the caller held (exclusive, shared, either).
#define RELEASE(...) QUILLON_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) QUILLON_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) QUILLON_THREAD_ATTRIBUTE(release_generic_capability(__VA_ARGS__))
// On a function: it tries to take the locks; the first argument is the value it
// returns when it got them (true, or a non-null pointer).
#define TRY_ACQUIRE(...) QUILLON_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE_SHARED(...) QUILLON_THREAD_ATTRIBUTE(try_acquire_shared_capability(__VA_ARGS__))

// On a function: the caller must not hold these locks, because the function
// takes them itself or calls out to code that may (a non-recursive lock taken
// twice deadlocks).
#define EXCLUDES(...) QUILLON_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

// On a function: it checks at run time that the lock is held (and does not
// return otherwise); after the call the analysis takes the lock as held.
#define ASSERT_CAPABILITY(lock) QUILLON_THREAD_ATTRIBUTE(assert_capability(lock))
#define ASSERT_SHARED_CAPABILITY(lock) QUILLON_THREAD_ATTRIBUTE(assert_shared_capability(lock))

// On a function that hands out a lock (a getter): which lock it is, so that
// locking the result counts as locking that member.
#define RETURN_CAPABILITY(lock) QUILLON_THREAD_ATTRIBUTE(lock_returned(lock))

// On a function: its body is not checked. Only for locking the analysis cannot
// follow (a lock handed between functions at run time); say why beside it.
#define NO_THREAD_SAFETY_ANALYSIS QUILLON_THREAD_ATTRIBUTE(no_thread_safety_analysis)
// NOLINTEND(cppcoreguidelines-macro-usage)
