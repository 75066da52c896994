#pragma once
// Small user settings under short dotted keys ("userPresets.v1", "libraryPath"). Reads look at
// the launch arguments first, then at the stored values; writes go to the store only. Every
// implementation is safe to use from any thread.
#include "platform/defaults/ArgumentDomain.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace quorvel {

using DefaultsData = std::vector<std::uint8_t>;
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string,
                                   std::vector<std::string>, DefaultsData>;

class UserDefaults {
public:
    explicit UserDefaults(ArgumentDomain arguments = {});
    virtual ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Nothing when the key is absent or its value cannot be read as the asked type. Numbers and
    // booleans convert into each other (doubles truncate toward zero); text, as the launch
    // arguments give it, is parsed: "YES"/"NO"/"true"/"false"/"1"/"0" (any case) for booleans,
    // C-locale numbers, a JSON array of strings for lists, its bytes for data.
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::int64_t> getInt(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const;
    std::optional<DefaultsData> getData(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, std::int64_t value);
    // NaN and infinities cannot be stored; they are refused (false) and the key is unchanged.
    bool setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string value);
    void setStringList(std::string_view key, std::vector<std::string> value);
    void setData(std::string_view key, DefaultsData value);

    // Removes the stored value; a launch argument for the key still answers reads.
    void remove(std::string_view key);
    // True when a launch argument or a stored value exists for the key.
    bool has(std::string_view key) const;

    // Makes sure everything set so far is on disk; the error of the last failed write, if any.
    virtual std::error_code flush() { return {}; }

    const ArgumentDomain& arguments() const { return arguments_; }

protected:
    virtual std::optional<DefaultsValue> storedValue(std::string_view key) const = 0;
    virtual bool hasStoredValue(std::string_view key) const = 0;
    virtual void storeValue(std::string_view key, DefaultsValue value) = 0;
    virtual void removeStoredValue(std::string_view key) = 0;

private:
    std::optional<DefaultsValue> lookup(std::string_view key) const;

    const ArgumentDomain arguments_;
};

}  // namespace quorvel
