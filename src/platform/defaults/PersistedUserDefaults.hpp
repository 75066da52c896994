#pragma once
// Settings kept in a JSON file (by default $XDG_CONFIG_HOME/Quorvel/defaults.json). Every change
// is written at once, atomically, with mode 0600 in a folder created 0700. A file that cannot be
// read as settings is never overwritten blindly: its bytes are first kept aside as
// "<name>.unreadable" (or a numbered name beside it), and the store starts empty. Values of a
// form this store does not know are kept and written back unchanged.
#include "platform/defaults/UserDefaults.hpp"

#include <filesystem>
#include <map>
#include <mutex>

namespace quorvel {

class PersistedUserDefaults final : public UserDefaults {
public:
    // The user's settings file.
    explicit PersistedUserDefaults(ArgumentDomain arguments = {});
    explicit PersistedUserDefaults(std::filesystem::path file, ArgumentDomain arguments = {});
    // Writes anything a failed write left behind.
    ~PersistedUserDefaults() override;

    std::error_code flush() override;
    const std::filesystem::path& file() const { return file_; }

protected:
    std::optional<DefaultsValue> storedValue(std::string_view key) const override;
    bool hasStoredValue(std::string_view key) const override;
    void storeValue(std::string_view key, DefaultsValue value) override;
    void removeStoredValue(std::string_view key) override;

private:
    void load();
    std::error_code writeLocked();

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
    // Entries of unknown form, as JSON text.
    std::map<std::string, std::string, std::less<>> foreign_;
    // The bytes of a damaged file, until they are kept aside.
    std::optional<std::string> damagedBytes_;
    // A file that exists but could not be read is never replaced.
    std::error_code readError_;
    std::error_code lastWriteError_;
    bool dirty_ = false;
};

}  // namespace quorvel
