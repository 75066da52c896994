/*
 * Answers typed reads of settings from two sources and passes typed writes on to a store. A getter
 * asks lookup for one variant value, taken from the launch arguments if they name the key and
 * otherwise from the subclass through storedValue, then converts it to the asked type. Text goes
 * through the parse helpers, which give nothing unless the whole text fits. Setters put their
 * value into the same variant and hand it to storeValue without touching the arguments, so a read
 * after a write can still return the argument's value.
 */
#include "platform/defaults/UserDefaults.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/json/JsonDecoding.hpp"
#include <strings.h>

namespace quorvel {
namespace {

// Joins several lambdas into one visitor for std::visit. A lambda that names the held type wins
// over the generic `const auto&` one, which therefore catches just the types without a lambda of
// their own.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets Overloaded{...} deduce its bases from the lambdas, whose types cannot be written out.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// The whole text has to match: "2" gives nothing here, although a stored number 2 reads as true in
// getBool.
std::optional<bool> parseBool(const std::string& text) {
    for (const char* yes : {"YES", "true", "1"})
        if (::strcasecmp(text.c_str(), yes) == 0) return true;
    for (const char* no : {"NO", "false", "0"})
        if (::strcasecmp(text.c_str(), no) == 0) return false;
    return std::nullopt;
}

std::optional<double> parseDouble(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Parsing must reach the end, so "1.5x" is refused, and empty text fails in from_chars. "inf"
    // and "nan" do parse, which is why the finite check is needed.
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The range is checked before the cast because casting a double that does not fit is undefined.
// 2^63 itself is out, as the largest value is 2^63 - 1. 2.9 gives 2 and -2.9 gives -2.
std::optional<std::int64_t> truncateToInt(double value) {
    // Both bounds exact as doubles: [-2^63, 2^63).
    if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Whole numbers are parsed as integers first, which keeps digits a double would round away. The
// rest goes through parseDouble: "1e3" gives 1000, "1.9" gives 1, and "9223372036854775808" gives
// nothing because it is 2^63.
std::optional<std::int64_t> parseInt(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc{} && ptr == end) return value;
    if (const auto d = parseDouble(text)) return truncateToInt(*d);
    return std::nullopt;
}

// One item that is not a string refuses the whole list: ["a", 1] gives nothing, while [] gives an
// empty list.
std::optional<std::vector<std::string>> parseList(const std::string& text) {
    const auto parsed = tryParseJson<nlohmann::json>(text);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    const nlohmann::json& json = *parsed;
    std::vector<std::string> list;
    for (const auto& item : json) {
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}

}  // namespace

UserDefaults::UserDefaults(ArgumentDomain arguments) : arguments_(std::move(arguments)) {}

UserDefaults::~UserDefaults() = default;

// An argument hides the stored value even when it cannot be converted: with the argument "abc"
// over a stored 5, getInt gives nothing.
std::optional<DefaultsValue> UserDefaults::lookup(std::string_view key) const {
    if (const auto* text = arguments_.value(key)) return DefaultsValue(*text);
    return storedValue(key);
}

std::optional<bool> UserDefaults::getBool(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return std::nullopt;
    // std::visit needs one return type from all branches, so the lambdas spell out the optional.
    return std::visit(Overloaded{
                          [](bool b) -> std::optional<bool> { return b; },
                          [](std::int64_t i) -> std::optional<bool> { return i != 0; },
                          [](double d) -> std::optional<bool> { return d != 0; },
                          [](const std::string& s) { return parseBool(s); },
                          [](const auto&) -> std::optional<bool> { return std::nullopt; },
                      },
                      *value);
}

std::optional<std::int64_t> UserDefaults::getInt(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return std::nullopt;
    using R = std::optional<std::int64_t>;
    return std::visit(Overloaded{
                          [](bool b) -> R { return b ? 1 : 0; },
                          [](std::int64_t i) -> R { return i; },
                          [](double d) { return truncateToInt(d); },
                          [](const std::string& s) { return parseInt(s); },
                          [](const auto&) -> R { return std::nullopt; },
                      },
                      *value);
}

std::optional<double> UserDefaults::getDouble(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return std::nullopt;
    using R = std::optional<double>;
    // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
    return std::visit(Overloaded{
                          [](bool b) -> R { return b ? 1.0 : 0.0; },
                          [](std::int64_t i) -> R { return static_cast<double>(i); },
                          [](double d) -> R { return d; },
                          [](const std::string& s) { return parseDouble(s); },
                          [](const auto&) -> R { return std::nullopt; },
                      },
                      *value);
}

// Numbers and booleans are not turned into text. lookup returned its own object, so the string can
// be moved out of it.
std::optional<std::string> UserDefaults::getString(std::string_view key) const {
    auto value = lookup(key);
    if (auto* s = value ? std::get_if<std::string>(&*value) : nullptr) return std::move(*s);
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::getStringList(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    if (auto* list = std::get_if<std::vector<std::string>>(&*value)) return std::move(*list);
    if (auto* s = std::get_if<std::string>(&*value)) return parseList(*s);
    return std::nullopt;
}

std::optional<DefaultsData> UserDefaults::getData(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    if (auto* data = std::get_if<DefaultsData>(&*value)) return std::move(*data);
    if (auto* s = std::get_if<std::string>(&*value)) return DefaultsData(s->begin(), s->end());
    return std::nullopt;
}

void UserDefaults::setBool(std::string_view key, bool value) { storeValue(key, value); }

void UserDefaults::setInt(std::string_view key, std::int64_t value) { storeValue(key, value); }

bool UserDefaults::setDouble(std::string_view key, double value) {
    if (!std::isfinite(value)) return false;
    storeValue(key, value);
    return true;
}

void UserDefaults::setString(std::string_view key, std::string value) {
    storeValue(key, std::move(value));
}

void UserDefaults::setStringList(std::string_view key, std::vector<std::string> value) {
    storeValue(key, std::move(value));
}

void UserDefaults::setData(std::string_view key, DefaultsData value) {
    storeValue(key, std::move(value));
}

void UserDefaults::remove(std::string_view key) { removeStoredValue(key); }

// Tells presence, not readability: a key whose argument is "abc" exists, yet getInt gives nothing
// for it.
bool UserDefaults::has(std::string_view key) const {
    return arguments_.value(key) != nullptr || hasStoredValue(key);
}

}  // namespace quorvel
