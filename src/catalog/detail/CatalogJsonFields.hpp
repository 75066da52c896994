#pragma once
// Internal to the catalog's .cpp files: strict field readers and finite-number writers for
// the catalog records. A JSON null counts as a missing key; a present value of the wrong
// type fails, also for keys that have a default. Every failure is the platform's
// JsonDecodingError or JsonEncodingError naming the key; each record's fromJson and toJson
// name the record (decodingRecord, encodingRecord).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel::catalog::detail {

// Records decode from plain json (key lookups by map) and encode to Json (ordered), so they
// follow the develop records' forms and keep their key order when written.
using nlohmann::json;

[[noreturn]] void failKey(JsonDecodingError::Kind kind, const char* key, const char* problem);
[[noreturn]] void failMissing(const char* key);

// The object itself must be a JSON object.
void requireObject(const json& value);

// The value under `key`, or nullptr when the key is missing or null.
const json* find(const json& object, const char* key);
inline const json& require(const json& object, const char* key) {
    const json* v = find(object, key);
    if (!v) failMissing(key);
    return *v;
}

std::string asString(const json& v, const char* key);
bool asBool(const json& v, const char* key);
// Integers; a float with an integral value is accepted as its integer.
std::int64_t asInt64(const json& v, const char* key);
int asInt(const json& v, const char* key);
double asDouble(const json& v, const char* key);
Uuid asUuid(const json& v, const char* key);
Date asDate(const json& v, const char* key);
std::vector<std::string> asStringList(const json& v, const char* key);

// An enumeration from its raw value text; any other text fails.
template <class FromRaw>
auto asEnum(const json& v, const char* key, FromRaw fromRaw) {
    if (!v.is_string()) failKey(JsonDecodingError::Kind::wrongType, key, "expected a string");
    auto e = fromRaw(v.get_ref<const std::string&>());
    if (!e) failKey(JsonDecodingError::Kind::invalidValue, key, "unknown value");
    return *e;
}

template <class Read>
auto optional(const json& object, const char* key, Read read) -> std::optional<decltype(read(object, key))> {
    const json* v = find(object, key);
    if (!v) return std::nullopt;
    return read(*v, key);
}

// Writers. Dates as ISO-8601 UTC whole seconds, UUIDs upper-case.
double finite(double value, const char* key);
// Refuses a date whose year is outside 0001-9999 (JsonEncodingError): asDate could not read
// its text back, and the library would no longer open.
inline std::string dateJson(Date d, const char* key) { return encodeISO8601(d, key); }
inline std::string uuidJson(const Uuid& u) { return u.text(); }

// Compact UTF-8 text of a record; invalid UTF-8 is an encoding error, never a silent change.
std::string dump(const Json& value);
// The same text written into `out`, replacing its content.
void dumpInto(const Json& value, std::string& out);
// Parses payload bytes; a syntax error or nesting past kJsonMaxNesting is a decoding error.
inline json parse(std::string_view bytes) { return parseJson<json>(bytes); }

}  // namespace quorvel::catalog::detail
