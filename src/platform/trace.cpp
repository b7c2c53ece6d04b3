/*
 * Sends each trace line to stderr when the QUILLON_TRACE environment variable is exactly "1", and
 * to every live TraceCapture. A capture adds itself to a global list under g_sinkMutex when it is
 * built and removes itself when it is destroyed. TraceF formats into a fixed buffer and passes the
 * text on to Trace. Each capture keeps its lines under its own lock. Trace takes that lock while
 * it already holds the list lock.
 */
#include "platform/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/result.h"

namespace platform {

namespace {

// Captures leave the list under the lock before they go, so a line is never
// appended to one that is gone.
Mutex g_sinkMutex;
std::vector<TraceCapture*> g_captures GUARDED_BY(g_sinkMutex);

bool TraceToStderr() {
    // The environment is read once, on the first call, and a later change to QUILLON_TRACE has no
    // effect. Static initialization is thread-safe, so concurrent first calls all see one value.
    static const bool enabled = [] {
        const char* v = std::getenv("QUILLON_TRACE");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

}  // namespace

Error ErrnoError(const std::string& what, int err) {
    // Not strerror: errors are built on every thread, and its buffer is shared.
    return Error{what + ": " + std::generic_category().message(err), err};
}

void Trace(std::string_view line) {
    // stderr is written before the list lock is taken, so this write never holds up threads that
    // are creating or destroying captures.
    if (TraceToStderr()) {
        std::string out(line);
        out.push_back('\n');
        std::fwrite(out.data(), 1, out.size(), stderr);
    }
    ScopedLock lock(g_sinkMutex);
    for (TraceCapture* capture : g_captures) {
        capture->Append(line);
    }
}

void TraceF(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text would need, not what fit. A 1500-character result
    // gives n = 1500, and only the 1023 characters in the buffer are traced.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result is a formatting error, and no line is traced.
    if (n < 0) {
        return;
    }
    Trace(std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}

TraceCapture::TraceCapture() {
    ScopedLock lock(g_sinkMutex);
    g_captures.push_back(this);
}

TraceCapture::~TraceCapture() {
    ScopedLock lock(g_sinkMutex);
    std::erase(g_captures, this);
}

void TraceCapture::Append(std::string_view line) {
    ScopedLock lock(m_mutex);
    m_lines.emplace_back(line);
}

std::vector<std::string> TraceCapture::Lines() const {
    ScopedLock lock(m_mutex);
    return m_lines;
}

bool TraceCapture::Contains(std::string_view fragment) const {
    ScopedLock lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

void TraceCapture::Clear() {
    ScopedLock lock(m_mutex);
    m_lines.clear();
}

}  // namespace platform
