#pragma once
// Reading records from JSON under three policies:
//  - strict (required*): a missing key, null or a value of the wrong type throws
//    JsonDecodingError naming the key;
//  - optional (optional*): a missing key or null gives nothing, a present wrong value throws;
//  - tolerant (tolerant*): missing, null, wrong type or non-finite gives the fallback, and
//    numbers clamp to a range. Nothing here ever accepts NaN or an infinity.
// A key whose value is null counts as missing everywhere.
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/json/JsonDate.hpp"
#include "platform/json/JsonEncoding.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel {

// A value that cannot be read. key() names the member ("" for a whole value).
class JsonDecodingError : public std::runtime_error {
public:
    enum class Kind { malformed, notAnObject, missingKey, wrongType, invalidValue };
    JsonDecodingError(Kind kind, std::string key, const std::string& message);
    Kind kind() const noexcept { return kind_; }
    const std::string& key() const noexcept { return key_; }

    // For decoders' own checks (an unknown enumeration text, a bad identifier, ...).
    static JsonDecodingError invalidValue(std::string_view key, const std::string& detail);

private:
    Kind kind_;
    std::string key_;
};

// --- Parsing ---
// Parses a whole document; throws JsonDecodingError(malformed).
Json parseJson(std::string_view text);
// Parses a whole document; nothing when the text is not JSON (for outside input).
std::optional<Json> tryParseJson(std::string_view text);

// --- Values (key only names the value in errors) ---
bool decodeBool(const Json& value, std::string_view key = {});
// Integers; an integral float (3.0) is accepted, 3.5 and values beyond int64 are not.
std::int64_t decodeInt(const Json& value, std::string_view key = {});
// Any finite number.
double decodeDouble(const Json& value, std::string_view key = {});
std::string decodeString(const Json& value, std::string_view key = {});
// A UUID text in any case.
Uuid decodeUuid(const Json& value, std::string_view key = {});
// An array whose elements are all strings.
std::vector<std::string> decodeStringList(const Json& value, std::string_view key = {});
// Throws notAnObject unless the value is a JSON object; returns it.
const Json& requireObject(const Json& value, std::string_view key = {});

// --- Members ---
// The member's value, or nullptr when the key is missing or null (also when `object` is no object).
const Json* member(const Json& object, std::string_view key);
// The member's value; throws missingKey when missing or null.
const Json& requiredMember(const Json& object, std::string_view key);

// Strict: required members.
bool requiredBool(const Json& object, std::string_view key);
std::int64_t requiredInt(const Json& object, std::string_view key);
double requiredDouble(const Json& object, std::string_view key);
std::string requiredString(const Json& object, std::string_view key);
Uuid requiredUuid(const Json& object, std::string_view key);
Date requiredDate(const Json& object, std::string_view key, JsonDateForm form);
std::vector<std::string> requiredStringList(const Json& object, std::string_view key);
const Json& requiredObject(const Json& object, std::string_view key);
const Json& requiredArray(const Json& object, std::string_view key);

// Optional: missing or null gives nothing; a present value of the wrong kind throws.
std::optional<bool> optionalBool(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key);
std::optional<double> optionalDouble(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);
std::optional<Uuid> optionalUuid(const Json& object, std::string_view key);
std::optional<Date> optionalDate(const Json& object, std::string_view key, JsonDateForm form);
std::optional<std::vector<std::string>> optionalStringList(const Json& object, std::string_view key);
const Json* optionalObject(const Json& object, std::string_view key);
const Json* optionalArray(const Json& object, std::string_view key);

// Tolerant: missing, null, wrong type or non-finite gives the fallback; numbers clamp to [lo, hi].
double tolerantDouble(const Json& object, std::string_view key, double fallback,
                      double lo = -std::numeric_limits<double>::infinity(),
                      double hi = std::numeric_limits<double>::infinity());
// As tolerantDouble, but damage gives nothing instead of a fallback.
std::optional<double> tolerantOptionalDouble(const Json& object, std::string_view key,
                                             double lo = -std::numeric_limits<double>::infinity(),
                                             double hi = std::numeric_limits<double>::infinity());
// Integral numbers clamp to [lo, hi]; a fractional number is damage and gives the fallback.
std::int64_t tolerantInt(const Json& object, std::string_view key, std::int64_t fallback,
                         std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                         std::int64_t hi = std::numeric_limits<std::int64_t>::max());
bool tolerantBool(const Json& object, std::string_view key, bool fallback);
std::string tolerantString(const Json& object, std::string_view key, std::string fallback);

// Runs a decoder; a JsonDecodingError gives nothing (a damaged optional part).
template <class Decode>
auto decodeOrNothing(Decode&& decode) -> std::optional<std::remove_cvref_t<std::invoke_result_t<Decode>>> {
    try {
        return std::forward<Decode>(decode)();
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

// A required string member mapped through `parse` (text -> std::optional<T>), e.g. an
// enumeration's raw value; a text that parses to nothing throws invalidValue.
template <class Parse>
auto requiredRawValue(const Json& object, std::string_view key, Parse&& parse) {
    const std::string text = requiredString(object, key);
    auto value = parse(std::string_view(text));
    if (!value) throw JsonDecodingError::invalidValue(key, "unknown value \"" + text + "\"");
    return *std::move(value);
}

// As requiredRawValue, but a missing or null member gives nothing.
template <class Parse>
auto optionalRawValue(const Json& object, std::string_view key, Parse&& parse)
    -> std::optional<std::remove_cvref_t<decltype(*parse(std::string_view()))>> {
    const std::optional<std::string> text = optionalString(object, key);
    if (!text) return std::nullopt;
    auto value = parse(std::string_view(*text));
    if (!value) throw JsonDecodingError::invalidValue(key, "unknown value \"" + *text + "\"");
    return *std::move(value);
}

}  // namespace quorvel
