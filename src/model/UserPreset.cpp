/*
 * Builds a preset from a recipe and carries it to and from JSON. Reading pulls the members other
 * than the adjustments through the required helpers, which throw a JsonDecodingError naming the
 * key that is missing or of the wrong type. Writing tests the record's own numbers for finiteness
 * before storing them, and since members are added one at a time, an exception can leave the
 * object partly filled. The JSON does not say which date form it uses, so reader and writer must
 * be given the same one.
 */
#include "model/UserPreset.hpp"

#include <cmath>

#include <nlohmann/json_fwd.hpp>

#include "model/LookRecipe.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "platform/json/JsonValues.hpp"

namespace quorvel {
namespace {

constexpr const char* kRecord = "UserPreset";

[[noreturn]] void fail(const std::string& why) {
    throw JsonDecodingError(JsonDecodingError::Kind::invalidValue, "", why, kRecord);
}

// An explicit null counts as missing too, since member() gives a null pointer for both.
const nlohmann::json& required(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = member(j, key);
    if (!v) fail(std::string("missing \"") + key + "\".");
    return *v;
}

std::string requiredString(const nlohmann::json& j, const char* key) {
    std::optional<std::string> text = jsonString(required(j, key));
    if (!text) fail(std::string("\"") + key + "\" is not a string.");
    // Moving out of the local optional avoids the copy that returning *text would make.
    return std::move(*text);
}

double requiredNumber(const nlohmann::json& j, const char* key) {
    const std::optional<double> d = jsonNumber(required(j, key));
    if (!d) fail(std::string("\"") + key + "\" is not a number.");
    // Refusing these values on reading keeps a loaded preset writable, because encodableNumber
    // rejects them as well.
    if (!std::isfinite(*d)) fail(std::string("\"") + key + "\" is not a finite number.");
    return *d;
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
    // The replacement happens only here; fromJson keeps whichever look photoLookFromRaw accepts.
    p.look = recipe.look == PhotoLook::auto_ ? PhotoLook::natural : recipe.look;
    p.strength = recipe.strength;
    p.exposure = recipe.exposure;
    p.adjustments = recipe.adjustments;
    p.createdAt = Date::now();
    return p;
}

void UserPreset::writeJson(nlohmann::ordered_json& j, JsonDateForm dates) const {
    makeJsonObject(j);
    setJsonString(j, "id", id.text());
    setJsonString(j, "name", name);
    setJsonString(j, "look", rawValue(look));
    setJsonNumber(j, "strength", encodableNumber(strength, "strength"));
    setJsonNumber(j, "exposure", encodableNumber(exposure, "exposure"));
    // Absent adjustments write no key, which fromJson reads back as an empty optional.
    if (adjustments) adjustments->writeJson(setJsonMember(j, "adjustments"));
    // Tested before the conversion to the requested form, so the error carries this member's path.
    if (!std::isfinite(createdAt.secondsSinceReferenceDate))
        throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, "/createdAt",
                                "\"createdAt\" is not a finite number.", kRecord);
    encodingRecord(kRecord, [&] { setJsonDate(j, "createdAt", createdAt, dates); });
}

UserPreset UserPreset::fromJson(const nlohmann::json& j, JsonDateForm dates) {
    if (!isJsonObject(j)) fail("the value is not an object.");
    UserPreset p;
    const auto id = Uuid::parse(requiredString(j, "id"));
    if (!id) fail("\"id\" is not a UUID.");
    p.id = *id;
    p.name = requiredString(j, "name");
    const std::string lookName = requiredString(j, "look");
    const auto look = photoLookFromRaw(lookName);
    if (!look) fail("unknown look \"" + lookName + "\".");
    p.look = *look;
    p.strength = requiredNumber(j, "strength");
    p.exposure = requiredNumber(j, "exposure");
    // A missing key and a null both skip this block and leave the adjustments absent.
    if (const nlohmann::json* a = member(j, "adjustments")) {
        // Only a value of the wrong JSON type fails the preset; its members read tolerantly.
        if (!isJsonObject(*a)) fail("\"adjustments\" is not an object.");
        p.adjustments = LookAdjustments::fromJson(*a);
    }
    const auto& created = required(j, "createdAt");
    if (dates == JsonDateForm::iso8601) {
        const std::optional<std::string> text = jsonString(created);
        if (!text) fail("\"createdAt\" is not a date text.");
        const auto date = Date::fromISO8601(*text);
        if (!date) fail("\"createdAt\" is not an ISO-8601 date.");
        p.createdAt = *date;
    } else {
        // The number is in the unit that `dates` names, whatever the variable is called:
        // 1714564800000 milliseconds since 1970 becomes 1714564800 - 978307200 = 736257600 seconds
        // since 2001. The default case takes the number unchanged as seconds since 2001.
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
