#include "platform/json/JsonDecoding.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace quorvel {

JsonDecodingError::JsonDecodingError(Kind kind, std::string key, const std::string& message)
    : std::runtime_error(message), kind_(kind), key_(std::move(key)) {}

JsonDecodingError JsonDecodingError::invalidValue(std::string_view key, const std::string& detail) {
    return JsonDecodingError(Kind::invalidValue, std::string(key),
                             "invalid value for \"" + std::string(key) + "\": " + detail);
}

namespace {

using Kind = JsonDecodingError::Kind;

[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw JsonDecodingError(Kind::wrongType, std::string(key),
                            "\"" + std::string(key) + "\" is not " + expected);
}

// Exactly representable bounds of int64 as doubles: [-2^63, 2^63).
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

// The integer a JSON number holds, if it is integral and fits int64.
std::optional<std::int64_t> integralValue(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    const double d = value.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d) || d < kInt64Low || d >= kInt64High) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

}  // namespace

Json parseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw JsonDecodingError(Kind::malformed, "", e.what());
    }
}

std::optional<Json> tryParseJson(std::string_view text) {
    Json out = Json::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

bool decodeBool(const Json& value, std::string_view key) {
    if (!value.is_boolean()) wrongType(key, "a Boolean");
    return value.get<bool>();
}

std::int64_t decodeInt(const Json& value, std::string_view key) {
    if (!value.is_number()) wrongType(key, "a number");
    if (auto i = integralValue(value)) return *i;
    throw JsonDecodingError::invalidValue(key, "not an integer in range: " + value.dump());
}

double decodeDouble(const Json& value, std::string_view key) {
    if (!value.is_number()) wrongType(key, "a number");
    const double d = value.get<double>();
    if (!std::isfinite(d)) throw JsonDecodingError::invalidValue(key, "not a finite number");
    return d;
}

std::string decodeString(const Json& value, std::string_view key) {
    if (!value.is_string()) wrongType(key, "a string");
    return value.get<std::string>();
}

Uuid decodeUuid(const Json& value, std::string_view key) {
    const std::string text = decodeString(value, key);
    if (auto u = Uuid::parse(text)) return *u;
    throw JsonDecodingError::invalidValue(key, "not a UUID: \"" + text + "\"");
}

std::vector<std::string> decodeStringList(const Json& value, std::string_view key) {
    if (!value.is_array()) wrongType(key, "an array");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& e : value) out.push_back(decodeString(e, key));
    return out;
}

const Json& requireObject(const Json& value, std::string_view key) {
    if (!value.is_object())
        throw JsonDecodingError(Kind::notAnObject, std::string(key),
                                key.empty() ? std::string("not a JSON object")
                                            : "\"" + std::string(key) + "\" is not a JSON object");
    return value;
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& requiredMember(const Json& object, std::string_view key) {
    requireObject(object);
    if (const Json* v = member(object, key)) return *v;
    throw JsonDecodingError(Kind::missingKey, std::string(key), "missing key \"" + std::string(key) + "\"");
}

bool requiredBool(const Json& o, std::string_view k) { return decodeBool(requiredMember(o, k), k); }
std::int64_t requiredInt(const Json& o, std::string_view k) { return decodeInt(requiredMember(o, k), k); }
double requiredDouble(const Json& o, std::string_view k) { return decodeDouble(requiredMember(o, k), k); }
std::string requiredString(const Json& o, std::string_view k) { return decodeString(requiredMember(o, k), k); }
Uuid requiredUuid(const Json& o, std::string_view k) { return decodeUuid(requiredMember(o, k), k); }
Date requiredDate(const Json& o, std::string_view k, JsonDateForm form) {
    return decodeDate(requiredMember(o, k), form, k);
}
std::vector<std::string> requiredStringList(const Json& o, std::string_view k) {
    return decodeStringList(requiredMember(o, k), k);
}
const Json& requiredObject(const Json& o, std::string_view k) { return requireObject(requiredMember(o, k), k); }
const Json& requiredArray(const Json& o, std::string_view k) {
    const Json& v = requiredMember(o, k);
    if (!v.is_array()) wrongType(k, "an array");
    return v;
}

namespace {
// The present, non-null member of an object (the object itself must be one).
const Json* present(const Json& object, std::string_view key) {
    requireObject(object);
    return member(object, key);
}
}  // namespace

std::optional<bool> optionalBool(const Json& o, std::string_view k) {
    if (const Json* v = present(o, k)) return decodeBool(*v, k);
    return std::nullopt;
}
std::optional<std::int64_t> optionalInt(const Json& o, std::string_view k) {
    if (const Json* v = present(o, k)) return decodeInt(*v, k);
    return std::nullopt;
}
std::optional<double> optionalDouble(const Json& o, std::string_view k) {
    if (const Json* v = present(o, k)) return decodeDouble(*v, k);
    return std::nullopt;
}
std::optional<std::string> optionalString(const Json& o, std::string_view k) {
    if (const Json* v = present(o, k)) return decodeString(*v, k);
    return std::nullopt;
}
std::optional<Uuid> optionalUuid(const Json& o, std::string_view k) {
    if (const Json* v = present(o, k)) return decodeUuid(*v, k);
    return std::nullopt;
}
std::optional<Date> optionalDate(const Json& o, std::string_view k, JsonDateForm form) {
    if (const Json* v = present(o, k)) return decodeDate(*v, form, k);
    return std::nullopt;
}
std::optional<std::vector<std::string>> optionalStringList(const Json& o, std::string_view k) {
    if (const Json* v = present(o, k)) return decodeStringList(*v, k);
    return std::nullopt;
}
const Json* optionalObject(const Json& o, std::string_view k) {
    const Json* v = present(o, k);
    if (v) requireObject(*v, k);
    return v;
}
const Json* optionalArray(const Json& o, std::string_view k) {
    const Json* v = present(o, k);
    if (v && !v->is_array()) wrongType(k, "an array");
    return v;
}

std::optional<double> tolerantOptionalDouble(const Json& o, std::string_view k, double lo, double hi) {
    const Json* v = member(o, k);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, lo, hi);
}

double tolerantDouble(const Json& o, std::string_view k, double fallback, double lo, double hi) {
    return tolerantOptionalDouble(o, k, lo, hi).value_or(fallback);
}

std::int64_t tolerantInt(const Json& o, std::string_view k, std::int64_t fallback, std::int64_t lo,
                         std::int64_t hi) {
    const Json* v = member(o, k);
    if (!v || !v->is_number()) return fallback;
    if (auto i = integralValue(*v)) return std::clamp(*i, lo, hi);
    // Integral but beyond int64: clamp by sign; fractional or non-finite: damage.
    if (v->is_number_unsigned()) return hi;
    const double d = v->get<double>();
    if (std::isfinite(d) && d == std::trunc(d)) return d < 0 ? lo : hi;
    return fallback;
}

bool tolerantBool(const Json& o, std::string_view k, bool fallback) {
    const Json* v = member(o, k);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string tolerantString(const Json& o, std::string_view k, std::string fallback) {
    const Json* v = member(o, k);
    return v && v->is_string() ? v->get<std::string>() : std::move(fallback);
}

}  // namespace quorvel
