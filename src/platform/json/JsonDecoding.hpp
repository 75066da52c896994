#pragma once
// Reading records from JSON under three policies:
//  - strict (required*): a missing key, null or a value of the wrong type throws
//    JsonDecodingError naming the key;
//  - optional (optional*): a missing key or null gives nothing, a present wrong value throws;
//  - tolerant (tolerant*): missing, null, wrong type or non-finite gives the fallback, and
//    numbers clamp to a range.
// A key whose value is null counts as missing everywhere; NaN and infinities are never accepted.
// J is nlohmann::json or nlohmann::ordered_json (both are instantiated in the library).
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

// A value that cannot be read: the one error of every record decoder. key() names the member
// ("" for a whole value); record() names the innermost record being read ("" when the value was
// read outside one). what() is "Cannot decode <record>: <detail>" once a record is named.
class JsonDecodingError : public std::runtime_error {
public:
    enum class Kind { malformed, notAnObject, missingKey, wrongType, invalidValue };
    JsonDecodingError(Kind kind, std::string key, const std::string& message, std::string_view record = {});
    Kind kind() const noexcept { return kind_; }
    const std::string& key() const noexcept { return key_; }
    const std::string& record() const noexcept { return record_; }
    const char* what() const noexcept override;

    // For decoders' own checks (an unknown enumeration text, a bad identifier, ...).
    static JsonDecodingError invalidValue(std::string_view key, const std::string& detail,
                                          std::string_view record = {});
    // Names the record unless an inner record already did (the innermost one is the most precise).
    void nameRecord(std::string_view record);

private:
    Kind kind_;
    std::string key_;
    std::string record_;
    std::string text_;  // what(), with the record
};

// Runs a record's decoder; a JsonDecodingError from inside that names no record yet is given
// `record`, and passes on unchanged otherwise.
template <class Decode>
auto decodingRecord(std::string_view record, Decode&& decode) -> decltype(std::forward<Decode>(decode)()) {
    try {
        return std::forward<Decode>(decode)();
    } catch (JsonDecodingError& e) {
        e.nameRecord(record);
        throw;
    }
}

inline constexpr double kJsonNoLimit = std::numeric_limits<double>::infinity();

// --- Parsing ---
// Arrays and objects nested deeper than this are damage, not data: nothing we store comes
// near it, and the recursive walks over a parsed value (copy, compare, dump) would otherwise
// run off the stack on a file built to be deep, or multiply its size when written back
// indented. Every stored JSON document is read through these two functions.
inline constexpr std::size_t kJsonMaxNesting = 64;

// Parses a whole document of at most kJsonMaxNesting levels; throws
// JsonDecodingError(malformed) for text that is not JSON or nests deeper. The parse itself
// keeps its own stack on the heap, so no input can exhaust the call stack.
template <class J = Json> J parseJson(std::string_view text);
// The same; nothing when the text is not JSON or nests too deep (for outside input).
template <class J = Json> std::optional<J> tryParseJson(std::string_view text);

// --- Single values (`key` only names the value in errors) ---
template <class J> bool decodeBool(const J& value, std::string_view key = {});
// An integer; an integral float (3.0) is accepted, 3.5 and values beyond int64 are not.
template <class J> std::int64_t decodeInt(const J& value, std::string_view key = {});
// Any finite number.
template <class J> double decodeDouble(const J& value, std::string_view key = {});
template <class J> std::string decodeString(const J& value, std::string_view key = {});
// A UUID text in any case.
template <class J> Uuid decodeUuid(const J& value, std::string_view key = {});
// An array whose elements are all strings.
template <class J> std::vector<std::string> decodeStringList(const J& value, std::string_view key = {});
// The value itself; throws notAnObject unless it is a JSON object.
template <class J> const J& requireObject(const J& value, std::string_view key = {});

// --- Members ---
// The member's value, or nullptr when the key is missing or null (or `object` is no object).
template <class J> const J* member(const J& object, std::string_view key);
// The member's value; throws missingKey when missing or null, notAnObject when `object` is none.
template <class J> const J& requiredMember(const J& object, std::string_view key);

// Strict: the member must be present and valid.
template <class J> bool requiredBool(const J& object, std::string_view key);
template <class J> std::int64_t requiredInt(const J& object, std::string_view key);
template <class J> double requiredDouble(const J& object, std::string_view key);
template <class J> std::string requiredString(const J& object, std::string_view key);
template <class J> Uuid requiredUuid(const J& object, std::string_view key);
template <class J> Date requiredDate(const J& object, std::string_view key, JsonDateForm form);
template <class J> std::vector<std::string> requiredStringList(const J& object, std::string_view key);
template <class J> const J& requiredObject(const J& object, std::string_view key);
template <class J> const J& requiredArray(const J& object, std::string_view key);

// Optional: missing or null gives nothing; a present value of the wrong kind throws.
template <class J> std::optional<bool> optionalBool(const J& object, std::string_view key);
template <class J> std::optional<std::int64_t> optionalInt(const J& object, std::string_view key);
template <class J> std::optional<double> optionalDouble(const J& object, std::string_view key);
template <class J> std::optional<std::string> optionalString(const J& object, std::string_view key);
template <class J> std::optional<Uuid> optionalUuid(const J& object, std::string_view key);
template <class J> std::optional<Date> optionalDate(const J& object, std::string_view key, JsonDateForm form);
template <class J>
std::optional<std::vector<std::string>> optionalStringList(const J& object, std::string_view key);
template <class J> const J* optionalObject(const J& object, std::string_view key);
template <class J> const J* optionalArray(const J& object, std::string_view key);

// Tolerant: missing, null, wrong type or non-finite gives the fallback; numbers clamp to [lo, hi].
template <class J>
double tolerantDouble(const J& object, std::string_view key, double fallback, double lo = -kJsonNoLimit,
                      double hi = kJsonNoLimit);
// As tolerantDouble, but damage gives nothing instead of a fallback.
template <class J>
std::optional<double> tolerantOptionalDouble(const J& object, std::string_view key, double lo = -kJsonNoLimit,
                                             double hi = kJsonNoLimit);
// Integers clamp to [lo, hi] (also beyond int64); a fractional number is damage.
template <class J>
std::int64_t tolerantInt(const J& object, std::string_view key, std::int64_t fallback,
                         std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                         std::int64_t hi = std::numeric_limits<std::int64_t>::max());
template <class J> bool tolerantBool(const J& object, std::string_view key, bool fallback);
template <class J> std::string tolerantString(const J& object, std::string_view key, std::string fallback);

// Runs a decoder; a JsonDecodingError gives nothing (a damaged optional part).
template <class Decode>
auto decodeOrNothing(Decode&& decode) -> std::optional<std::remove_cvref_t<std::invoke_result_t<Decode>>> {
    try {
        return std::forward<Decode>(decode)();
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

// A required string member mapped through `parse` (std::string_view -> std::optional<T>), e.g.
// an enumeration's raw value; a text that parses to nothing throws invalidValue.
template <class J, class Parse>
auto requiredRawValue(const J& object, std::string_view key, Parse&& parse) {
    const std::string text = requiredString(object, key);
    auto value = parse(std::string_view(text));
    if (!value) throw JsonDecodingError::invalidValue(key, "unknown value \"" + text + "\"");
    return *std::move(value);
}

// As requiredRawValue, but a missing or null member gives nothing.
template <class J, class Parse>
auto optionalRawValue(const J& object, std::string_view key, Parse&& parse)
    -> std::optional<std::remove_cvref_t<decltype(*parse(std::string_view()))>> {
    const std::optional<std::string> text = optionalString(object, key);
    if (!text) return std::nullopt;
    auto value = parse(std::string_view(*text));
    if (!value) throw JsonDecodingError::invalidValue(key, "unknown value \"" + *text + "\"");
    return *std::move(value);
}

}  // namespace quorvel
