#pragma once
// Settings held in memory only, for tests and for runs that must not touch the user's file.
#include "platform/defaults/UserDefaults.hpp"

#include <map>
#include <mutex>

namespace quorvel {

class InMemoryUserDefaults final : public UserDefaults {
public:
    explicit InMemoryUserDefaults(ArgumentDomain arguments = {});

    // The stored values (launch arguments not included).
    std::map<std::string, DefaultsValue, std::less<>> storedValues() const;

protected:
    std::optional<DefaultsValue> storedValue(std::string_view key) const override;
    bool hasStoredValue(std::string_view key) const override;
    void storeValue(std::string_view key, DefaultsValue value) override;
    void removeStoredValue(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
};

}  // namespace quorvel
