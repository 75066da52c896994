#include "model/LookRecipe.hpp"

#include <cmath>
#include <limits>

#include "model/detail/Json.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

const LookAdjustments& LookRecipe::resolvedAdjustments() const {
    return adjustments ? *adjustments : LookAdjustments::defaultValue();
}

void setResolvedAdjustments(LookRecipe& recipe, LookAdjustments adjustments) {
    if (adjustments == LookAdjustments::defaultValue())
        recipe.adjustments = std::nullopt;
    else
        recipe.adjustments = std::move(adjustments);
}

FilmTexture LookRecipe::filmTexture() const {
    FilmTexture t = quorvel::filmTexture(look, strength);
    const LookAdjustments& a = resolvedAdjustments();
    if (a.halation) t.halation = *a.halation;
    if (a.bloom) t.bloom = *a.bloom;
    t.grain += a.grain;
    return t;
}

std::optional<std::string> LookRecipe::unsupportedVersionMessage() const {
    if (version == currentVersion) return std::nullopt;
    return "Look recipe version " + std::to_string(version) + " is not supported.";
}

ordered_json LookRecipe::toJson() const {
    ordered_json j = ordered_json::object();
    j["look"] = std::string(rawValue(look));
    j["strength"] = model::detail::encodable(strength, "LookRecipe", "strength");
    j["exposure"] = model::detail::encodable(exposure, "LookRecipe", "exposure");
    j["aspect"] = std::string(rawValue(aspect));
    j["flash"] = std::string(rawValue(flash));
    j["gel"] = std::string(rawValue(gel));
    if (aperture) j["aperture"] = model::detail::encodable(*aperture, "LookRecipe", "aperture");
    if (adjustments) j["adjustments"] = adjustments->toJson();
    if (crop) j["crop"] = crop->toJson();
    j["version"] = version;
    ordered_json spots = ordered_json::array();
    for (const auto& s : healSpots) spots.push_back(s.toJson());
    j["healSpots"] = std::move(spots);
    return j;
}

namespace {

constexpr const char* kRecord = "LookRecipe";

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

double requiredNumber(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) model::detail::failDecoding(kRecord, quoted(key) + " is missing.");
    auto v = model::detail::numberValue(*it);
    if (!v) model::detail::failDecoding(kRecord, quoted(key) + " is not a number.");
    if (!std::isfinite(*v)) model::detail::failDecoding(kRecord, quoted(key) + " is not finite.");
    return *v;
}

// Missing or null gives the default; a name that is not a raw value fails the recipe.
template <class E, class FromRaw>
E optionalEnum(const json& j, const char* key, E fallback, FromRaw fromRaw) {
    const json* v = model::detail::member(j, key);
    if (!v) return fallback;
    if (!v->is_string()) model::detail::failDecoding(kRecord, quoted(key) + " is not a string.");
    auto e = fromRaw(v->get_ref<const std::string&>());
    if (!e) model::detail::failDecoding(kRecord, quoted(key) + " names no known value.");
    return *e;
}

}  // namespace

LookRecipe LookRecipe::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    LookRecipe r;

    auto lookIt = j.find("look");
    if (lookIt == j.end()) model::detail::failDecoding(kRecord, "\"look\" is missing.");
    if (!lookIt->is_string()) model::detail::failDecoding(kRecord, "\"look\" is not a string.");
    auto look = photoLookFromRaw(lookIt->get_ref<const std::string&>());
    if (!look) model::detail::failDecoding(kRecord, "\"look\" names no known film look.");
    r.look = *look;
    r.strength = requiredNumber(j, "strength");
    r.exposure = requiredNumber(j, "exposure");

    r.aspect = optionalEnum(j, "aspect", FrameAspect::native, frameAspectFromRaw);
    r.flash = optionalEnum(j, "flash", FlashMode::off, flashModeFromRaw);
    r.gel = optionalEnum(j, "gel", FlashGel::cto, flashGelFromRaw);

    if (const json* v = model::detail::member(j, "aperture")) {
        auto d = model::detail::numberValue(*v);
        if (!d) model::detail::failDecoding(kRecord, "\"aperture\" is not a number.");
        if (!std::isfinite(*d)) model::detail::failDecoding(kRecord, "\"aperture\" is not finite.");
        r.aperture = *d;
    }

    // Damaged adjustments or crop decode as absent; the rest of the recipe still counts.
    if (const json* v = model::detail::member(j, "adjustments")) {
        try {
            r.adjustments = LookAdjustments::fromJson(*v);
        } catch (const JsonDecodingError&) {
        }
    }

    if (const json* v = model::detail::member(j, "healSpots")) {
        if (!v->is_array()) model::detail::failDecoding(kRecord, "\"healSpots\" is not a list.");
        r.healSpots.reserve(v->size());
        for (const auto& s : *v) r.healSpots.push_back(HealSpot::fromJson(s));
    }

    if (const json* v = model::detail::member(j, "crop")) {
        try {
            r.crop = CropBox::fromJson(*v);
        } catch (const JsonDecodingError&) {
        }
    }

    int version = 1;
    if (const json* v = model::detail::member(j, "version")) {
        auto i = model::detail::integerValue(*v);
        if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
            model::detail::failDecoding(kRecord, "\"version\" is not an integer.");
        version = static_cast<int>(*i);
    }
    r.version = isLegacyVersion(version) ? currentVersion : version;
    return r;
}

std::string LookRecipe::encoded() const { return toJson().dump(); }

LookRecipe LookRecipe::decode(std::string_view text) {
    // Text that is not JSON, a number beyond a double, or nesting past the limit.
    std::optional<json> j = tryParseJson<json>(text);
    if (!j) model::detail::failDecoding(kRecord, "the text is not JSON.");
    return fromJson(*j);
}

}  // namespace quorvel
