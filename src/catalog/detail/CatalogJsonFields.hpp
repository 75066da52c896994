#pragma once
// Internal to the catalog's .cpp files: strict field readers and finite-number writers for
// the catalog records. A JSON null counts as a missing key; a present value of the wrong
// type fails, also for keys that have a default.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogCodingError.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel::catalogjson {

// Records decode from plain json (key lookups by map) and encode to ordered json, so
// they follow the develop records' forms and keep their key order when written.
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

[[noreturn]] void failKey(const char* key, const char* problem);
[[noreturn]] void failMissing(const char* key);
// Rethrows a nested record's failure as CatalogDecodingError or CatalogEncodingError.
[[noreturn]] void rethrowNested(const char* key, const std::exception& e);

// The object itself must be a JSON object.
void requireObject(const Json& value, const char* what);

// The value under `key`, or nullptr when the key is missing or null.
const Json* find(const Json& object, const char* key);
inline const Json& require(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) failMissing(key);
    return *v;
}

std::string asString(const Json& v, const char* key);
bool asBool(const Json& v, const char* key);
// Integers; a float with an integral value is accepted as its integer.
std::int64_t asInt64(const Json& v, const char* key);
int asInt(const Json& v, const char* key);
double asDouble(const Json& v, const char* key);
Uuid asUuid(const Json& v, const char* key);
Date asDate(const Json& v, const char* key);
std::vector<std::string> asStringList(const Json& v, const char* key);

// An enumeration from its raw value text; any other text fails.
template <class FromRaw>
auto asEnum(const Json& v, const char* key, FromRaw fromRaw) {
    if (!v.is_string()) failKey(key, "expected a string");
    auto e = fromRaw(v.get_ref<const std::string&>());
    if (!e) failKey(key, "unknown value");
    return *e;
}

template <class Read>
auto optional(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object, key))> {
    const Json* v = find(object, key);
    if (!v) return std::nullopt;
    return read(*v, key);
}

// Writers. Dates as ISO-8601 UTC whole seconds, UUIDs upper-case.
double finite(double value, const char* key);
// Throws CatalogEncodingError for a date whose year is outside 0001-9999: asDate could not
// read its text back, and the library would no longer open.
std::string dateJson(Date d, const char* key);
inline std::string uuidJson(const Uuid& u) { return u.text(); }

// Throws CatalogEncodingError when any number inside `value` is not finite, so a NaN
// written by a nested encoder never turns into a null on disk.
void requireFiniteTree(const OJson& value);

// Compact UTF-8 text of a record; invalid UTF-8 is an encoding error, never a silent change.
std::string dump(const OJson& value);
// The same text written into `out`, replacing its content; a buffer reused across records
// keeps its capacity.
void dumpInto(const OJson& value, std::string& out);
// Parses payload bytes; a syntax error or nesting past kJsonMaxNesting is a decoding error.
Json parse(std::string_view bytes);

// Runs a nested develop-record decoder or encoder and turns its failure into the catalog's
// error, naming the key.
template <class F>
auto nested(const char* key, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const CatalogDecodingError&) {
        throw;
    } catch (const CatalogEncodingError&) {
        throw;
    } catch (const std::exception& e) {
        rethrowNested(key, e);
    }
}

}  // namespace quorvel::catalogjson
