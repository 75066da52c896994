#include "catalog/detail/CatalogJsonFields.hpp"

#include <cmath>
#include <limits>

#include "model/ModelErrors.hpp"
#include "platform/json/JsonDate.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel::catalogjson {

void failKey(const char* key, const char* problem) {
    throw CatalogDecodingError(std::string("Key \"") + key + "\": " + problem);
}

void failMissing(const char* key) { throw CatalogDecodingError(std::string("Missing key \"") + key + "\""); }

void rethrowNested(const char* key, const std::exception& e) {
    if (dynamic_cast<const ModelEncodingError*>(&e))
        throw CatalogEncodingError(std::string("Key \"") + key + "\": " + e.what());
    throw CatalogDecodingError(std::string("Key \"") + key + "\": " + e.what());
}

const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    // Looked up by the key's own characters: no string is made for each probe.
    const auto& members = object.get_ref<const Json::object_t&>();
    const auto it = members.find(std::string_view(key));
    if (it == members.end() || it->second.is_null()) return nullptr;
    return &it->second;
}

void requireObject(const Json& value, const char* what) {
    if (!value.is_object()) throw CatalogDecodingError(std::string("Expected an object for ") + what);
}

std::string asString(const Json& v, const char* key) {
    if (!v.is_string()) failKey(key, "expected a string");
    return v.get_ref<const std::string&>();
}

bool asBool(const Json& v, const char* key) {
    if (!v.is_boolean()) failKey(key, "expected a Boolean");
    return v.get<bool>();
}

std::int64_t asInt64(const Json& v, const char* key) {
    try {
        return decodeInt(v, key);
    } catch (const JsonDecodingError&) {
        failKey(key, v.is_number_unsigned() ? "integer out of range" : "expected an integer");
    }
}

int asInt(const Json& v, const char* key) {
    const std::int64_t i = asInt64(v, key);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) failKey(key, "integer out of range");
    return static_cast<int>(i);
}

double asDouble(const Json& v, const char* key) {
    if (!v.is_number()) failKey(key, "expected a number");
    return v.get<double>();
}

Uuid asUuid(const Json& v, const char* key) {
    if (!v.is_string()) failKey(key, "expected a UUID string");
    auto u = Uuid::parse(v.get_ref<const std::string&>());
    if (!u) failKey(key, "malformed UUID");
    return *u;
}

Date asDate(const Json& v, const char* key) {
    if (!v.is_string()) failKey(key, "expected an ISO-8601 date string");
    const std::string& text = v.get_ref<const std::string&>();
    // Only the form the writer makes, "2025-06-01T09:30:00Z": no fraction, no offset.
    if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z') failKey(key, "malformed ISO-8601 date");
    auto d = Date::fromISO8601(text);
    if (!d) failKey(key, "malformed ISO-8601 date");
    return *d;
}

std::vector<std::string> asStringList(const Json& v, const char* key) {
    if (!v.is_array()) failKey(key, "expected an array");
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const Json& e : v) out.push_back(asString(e, key));
    return out;
}

double finite(double value, const char* key) {
    if (!std::isfinite(value))
        throw CatalogEncodingError(std::string("Key \"") + key + "\": a number that is not finite cannot be written");
    return value;
}

std::string dateJson(Date d, const char* key) {
    try {
        return encodeISO8601(d, key);
    } catch (const JsonEncodingError& e) {
        throw CatalogEncodingError(std::string("Key \"") + key + "\": " + e.what());
    }
}

void requireFiniteTree(const OJson& value) {
    try {
        requireFinite(value);
    } catch (const JsonEncodingError&) {
        throw CatalogEncodingError("A number that is not finite cannot be written");
    }
}

std::string dump(const OJson& value) {
    try {
        return value.dump();
    } catch (const OJson::exception& e) {
        throw CatalogEncodingError(std::string("The record cannot be written as JSON: ") + e.what());
    }
}

void dumpInto(const OJson& value, std::string& out) {
    out.clear();
    try {
        nlohmann::detail::serializer<OJson> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                                   nlohmann::detail::error_handler_t::strict);
        writer.dump(value, false, false, 0);
    } catch (const OJson::exception& e) {
        throw CatalogEncodingError(std::string("The record cannot be written as JSON: ") + e.what());
    }
}

Json parse(std::string_view bytes) {
    try {
        return parseJson<Json>(bytes);
    } catch (const JsonDecodingError& e) {
        throw CatalogDecodingError(std::string("The data is not valid JSON: ") + e.what());
    }
}

}  // namespace quorvel::catalogjson
