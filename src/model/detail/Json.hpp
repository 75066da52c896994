#pragma once
// Private JSON reading and writing helpers of the develop records (sources only). They see
// only the JSON library's forward declarations; the documents are built and inspected
// through platform/json/JsonValues.hpp.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "platform/json/JsonValues.hpp"

namespace quorvel::model::detail {

using nlohmann::json;
using nlohmann::ordered_json;

// Refuses NaN and infinity: nlohmann would write them as null and the next read would fail.
inline double encodable(double v, const char* record, std::string_view field) {
    if (!std::isfinite(v))
        throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, "/" + std::string(field),
                                "\"" + std::string(field) + "\" is not a finite number.", record);
    return v;
}

// The number under `field`, refused when not finite.
inline void setEncodable(ordered_json& j, std::string_view field, double v, const char* record) {
    setJsonNumber(j, field, encodable(v, record, field));
}

// The list under `field`, refused when any element is not finite.
inline void setEncodableList(ordered_json& j, std::string_view field, const std::vector<double>& values,
                             const char* record) {
    for (double v : values) encodable(v, record, field);
    setJsonNumbers(j, field, values);
}

[[noreturn]] inline void failDecoding(const char* record, const std::string& why) {
    throw JsonDecodingError(JsonDecodingError::Kind::invalidValue, "", why, record);
}

inline void requireObject(const json& j, const char* record) {
    if (!isJsonObject(j))
        throw JsonDecodingError(JsonDecodingError::Kind::notAnObject, "", "the value is not an object.", record);
}

// Null for a missing key or an explicit null.
using quorvel::member;

inline std::optional<double> numberValue(const json& v) { return jsonNumber(v); }

// An integer, also when written with a zero fraction (3.0); nothing for anything else or
// a number outside the 64-bit range.
inline std::optional<std::int64_t> integerValue(const json& v) {
    if (!jsonNumber(v)) return std::nullopt;
    return decodeOrNothing([&] { return decodeInt(v); });
}

// Tolerant read: a missing, null, non-numeric or non-finite value gives nothing.
inline std::optional<double> finiteNumber(const json& obj, std::string_view key) {
    return tolerantOptionalDouble(obj, key);
}

inline double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace quorvel::model::detail
