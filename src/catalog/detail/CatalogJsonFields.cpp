/*
 * Checks the JSON type of each value before converting it, so a mismatch becomes an error that
 * names the key instead of a library exception. Record readers call `requireObject`, then fetch a
 * value with `require` or `find` and pass it to one of the `as` functions. On the way out,
 * `finite` guards numbers and `dump` turns the finished record into text.
 */
#include "catalog/detail/CatalogJsonFields.hpp"

#include <cmath>
#include <limits>

namespace quorvel::catalog::detail {

using Kind = JsonDecodingError::Kind;

void failKey(Kind kind, const char* key, const char* problem) {
    throw JsonDecodingError(kind, key, std::string("Key \"") + key + "\": " + problem);
}

void failMissing(const char* key) {
    throw JsonDecodingError(Kind::missingKey, key, std::string("Missing key \"") + key + "\"");
}

// A value that is not an object also gives nullptr, so `require` would report a missing key for
// it. Calling `requireObject` first yields the accurate error. The pointer refers into `object`
// and is valid only while that stays alive and unchanged.
const json* find(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    // Looked up by the key's own characters: no string is made for each probe.
    const auto& members = object.get_ref<const json::object_t&>();
    const auto it = members.find(std::string_view(key));
    if (it == members.end() || it->second.is_null()) return nullptr;
    return &it->second;
}

void requireObject(const json& value) {
    if (!value.is_object()) throw JsonDecodingError(Kind::notAnObject, "", "Expected an object");
}

std::string asString(const json& v, const char* key) {
    if (!v.is_string()) failKey(Kind::wrongType, key, "expected a string");
    return v.get_ref<const std::string&>();
}

bool asBool(const json& v, const char* key) {
    if (!v.is_boolean()) failKey(Kind::wrongType, key, "expected a Boolean");
    return v.get<bool>();
}

std::int64_t asInt64(const json& v, const char* key) {
    if (!v.is_number()) failKey(Kind::wrongType, key, "expected an integer");
    return decodeInt(v, key);
}

// Narrows only after the 64-bit read: 2147483648 passes `asInt64` but fails here where int has 32
// bits, instead of wrapping to a negative number.
int asInt(const json& v, const char* key) {
    const std::int64_t i = asInt64(v, key);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        failKey(Kind::invalidValue, key, "integer out of range");
    return static_cast<int>(i);
}

double asDouble(const json& v, const char* key) {
    if (!v.is_number()) failKey(Kind::wrongType, key, "expected a number");
    // Integers pass the number test too, so a stored 3 reads as 3.0.
    return v.get<double>();
}

Uuid asUuid(const json& v, const char* key) {
    if (!v.is_string()) failKey(Kind::wrongType, key, "expected a UUID string");
    auto u = Uuid::parse(v.get_ref<const std::string&>());
    if (!u) failKey(Kind::invalidValue, key, "malformed UUID");
    return *u;
}

Date asDate(const json& v, const char* key) {
    if (!v.is_string()) failKey(Kind::wrongType, key, "expected an ISO-8601 date string");
    // The length is tested first below, so characters 10 and 19 are read only when the text has
    // exactly 20. That test covers the shape alone; the digits are left to `fromISO8601`.
    const std::string& text = v.get_ref<const std::string&>();
    // Only the form the writer makes, "2025-06-01T09:30:00Z": no fraction, no offset.
    if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z')
        failKey(Kind::invalidValue, key, "malformed ISO-8601 date");
    auto d = Date::fromISO8601(text);
    if (!d) failKey(Kind::invalidValue, key, "malformed ISO-8601 date");
    return *d;
}

std::vector<std::string> asStringList(const json& v, const char* key) {
    if (!v.is_array()) failKey(Kind::wrongType, key, "expected an array");
    std::vector<std::string> out;
    out.reserve(v.size());
    // Elements are read under the list's key, so an error names the list but not the position. A
    // null element fails as a wrong type; it is not skipped.
    for (const json& e : v) out.push_back(asString(e, key));
    return out;
}

// The JSON library writes NaN and infinity as null, which `find` would later treat as a missing
// key. Throwing here keeps such a value from being lost silently.
double finite(double value, const char* key) {
    if (!std::isfinite(value))
        throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, std::string("/") + key,
                                std::string("Key \"") + key + "\": a number that is not finite cannot be written");
    return value;
}

std::string dump(const Json& value) {
    try {
        // With its default settings the library throws a `type_error` on invalid UTF-8, which
        // becomes the catalog's own encoding error below.
        return value.dump();
    } catch (const Json::type_error& e) {
        throw JsonEncodingError(JsonEncodingError::Kind::invalidText, "",
                                std::string("The record cannot be written as JSON: ") + e.what());
    }
}

// The text is complete before the assignment, so when `dump` throws, `out` keeps its old content.
void dumpInto(const Json& value, std::string& out) { out = dump(value); }

}  // namespace quorvel::catalog::detail
