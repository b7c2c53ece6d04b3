/*
 * Keeps one process-wide table that maps message names to numbers and back, behind a single mutex.
 * Numbers are handed out in order from kFirstRegisteredMessage, so a name's number is its position
 * in byNumber plus that base, and a name asked for again gets the number it was given before.
 */
#include "platform/registered_messages.h"

#include <unordered_map>
#include <vector>

#include "platform/messages.h"
#include "platform/sync.h"

namespace platform {

namespace {

struct Registry {
    Mutex mutex;
    // Each entry here has its name at the matching index of byNumber; both are appended together
    // under the mutex.
    std::unordered_map<std::string, uint32_t> byName GUARDED_BY(mutex);
    // index = number - kFirstRegisteredMessage
    std::vector<std::string> byNumber GUARDED_BY(mutex);
};

Registry& GetRegistry() {
    // Constructed on first use, which also makes it ready before any caller at
    // static-initialization time.
    static Registry registry;
    return registry;
}

}  // namespace

uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    Registry& r = GetRegistry();
    ScopedLock lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    if (it != r.byName.end()) {
        return it->second;
    }
    // The table is full once it holds last - first + 1 names. For a range of first..first+2, a
    // fourth new name sees size 3 > 2 and gets 0.
    if (r.byNumber.size() > kLastRegisteredMessage - kFirstRegisteredMessage) {
        return 0;
    }
    const uint32_t number = kFirstRegisteredMessage + static_cast<uint32_t>(r.byNumber.size());
    r.byNumber.emplace_back(name);
    r.byName.emplace(std::string(name), number);
    return number;
}

std::optional<uint32_t> FindRegisteredMessage(std::string_view name) {
    Registry& r = GetRegistry();
    ScopedLock lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    if (it == r.byName.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> RegisteredMessageName(uint32_t message) {
    Registry& r = GetRegistry();
    ScopedLock lock(r.mutex);
    // Checking the lower bound first keeps the unsigned subtraction from wrapping on numbers below
    // the range.
    if (message < kFirstRegisteredMessage ||
        message - kFirstRegisteredMessage >= r.byNumber.size()) {
        return std::nullopt;
    }
    return r.byNumber[message - kFirstRegisteredMessage];
}

}  // namespace platform
