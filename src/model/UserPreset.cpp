#include "model/UserPreset.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "model/LookRecipe.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel {
namespace {

constexpr const char* kRecord = "UserPreset";

[[noreturn]] void fail(const std::string& why) {
    throw JsonDecodingError(JsonDecodingError::Kind::invalidValue, "", why, kRecord);
}

const nlohmann::json& required(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) fail(std::string("missing \"") + key + "\".");
    return *it;
}

const std::string& requiredString(const nlohmann::json& j, const char* key) {
    const auto& v = required(j, key);
    if (!v.is_string()) fail(std::string("\"") + key + "\" is not a string.");
    return v.get_ref<const std::string&>();
}

double requiredNumber(const nlohmann::json& j, const char* key) {
    const auto& v = required(j, key);
    if (!v.is_number()) fail(std::string("\"") + key + "\" is not a number.");
    const double d = v.get<double>();
    if (!std::isfinite(d)) fail(std::string("\"") + key + "\" is not a finite number.");
    return d;
}

double encodableNumber(double v, const char* field) {
    if (!std::isfinite(v))
        throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, std::string("/") + field,
                                std::string("\"") + field + "\" is not a finite number.", kRecord);
    return v;
}

}  // namespace

UserPreset UserPreset::make(std::string name, const LookRecipe& recipe) {
    UserPreset p;
    p.id = Uuid::random();
    p.name = std::move(name);
    p.look = recipe.look == PhotoLook::auto_ ? PhotoLook::natural : recipe.look;
    p.strength = recipe.strength;
    p.exposure = recipe.exposure;
    p.adjustments = recipe.adjustments;
    p.createdAt = Date::now();
    return p;
}

nlohmann::ordered_json UserPreset::toJson(JsonDateForm dates) const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.text();
    j["name"] = name;
    j["look"] = std::string(rawValue(look));
    j["strength"] = encodableNumber(strength, "strength");
    j["exposure"] = encodableNumber(exposure, "exposure");
    if (adjustments) j["adjustments"] = adjustments->toJson();
    if (!std::isfinite(createdAt.secondsSinceReferenceDate))
        throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, "/createdAt",
                                "\"createdAt\" is not a finite number.", kRecord);
    j["createdAt"] = encodingRecord(kRecord, [&] { return encodeDate(createdAt, dates); });
    return j;
}

UserPreset UserPreset::fromJson(const nlohmann::json& j, JsonDateForm dates) {
    if (!j.is_object()) fail("the value is not an object.");
    UserPreset p;
    const auto id = Uuid::parse(requiredString(j, "id"));
    if (!id) fail("\"id\" is not a UUID.");
    p.id = *id;
    p.name = requiredString(j, "name");
    const std::string& lookName = requiredString(j, "look");
    const auto look = photoLookFromRaw(lookName);
    if (!look) fail("unknown look \"" + lookName + "\".");
    p.look = *look;
    p.strength = requiredNumber(j, "strength");
    p.exposure = requiredNumber(j, "exposure");
    if (auto it = j.find("adjustments"); it != j.end() && !it->is_null()) {
        // Only a value of the wrong JSON type fails the preset; its members read tolerantly.
        if (!it->is_object()) fail("\"adjustments\" is not an object.");
        p.adjustments = LookAdjustments::fromJson(*it);
    }
    const auto& created = required(j, "createdAt");
    if (dates == JsonDateForm::iso8601) {
        if (!created.is_string()) fail("\"createdAt\" is not a date text.");
        const auto date = Date::fromISO8601(created.get_ref<const std::string&>());
        if (!date) fail("\"createdAt\" is not an ISO-8601 date.");
        p.createdAt = *date;
    } else {
        const double seconds = requiredNumber(j, "createdAt");
        switch (dates) {
            case JsonDateForm::secondsSince1970: p.createdAt = Date::fromSecondsSince1970(seconds); break;
            case JsonDateForm::millisecondsSince1970: p.createdAt = Date::fromMillisecondsSince1970(seconds); break;
            default: p.createdAt = Date(seconds); break;
        }
    }
    // A date no preset file or settings store could write back is damage, not a preset.
    if (!p.createdAt.hasISO8601Form()) fail("\"createdAt\" is outside the years 1 to 9999.");
    return p;
}

}  // namespace quorvel
