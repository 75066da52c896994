/*
 * Keeps settings in one map and holds the mutex for the whole of each access, so calls from
 * several threads don't interleave.
 */
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {

InMemoryUserDefaults::InMemoryUserDefaults(ArgumentDomain arguments)
    : UserDefaults(std::move(arguments)) {}

// Returns a copy made under the lock, so the caller can go through it while other threads store
// values.
std::map<std::string, DefaultsValue, std::less<>> InMemoryUserDefaults::storedValues() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::optional<DefaultsValue> InMemoryUserDefaults::storedValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool InMemoryUserDefaults::hasStoredValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void InMemoryUserDefaults::storeValue(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    // Lookups work on the view itself, but a stored key has to own its text.
    values_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryUserDefaults::removeStoredValue(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

}  // namespace quorvel
