/*
 * Resolves, encodes and decodes the full edit of one photo. Decoding runs from text through
 * readJsonText to fromJson, which refuses the whole recipe when a basic part is missing or
 * malformed but drops damaged adjustments or a damaged crop and goes on. Encoding goes the other
 * way through writeJson, which leaves out absent optional parts. The version is settled last: old
 * ones are lifted to the current one, and unknown ones are kept so that unsupportedVersionMessage
 * can report them.
 */
#include "model/LookRecipe.hpp"

#include <cmath>
#include <limits>

#include "model/detail/Json.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

using model::detail::json;
using model::detail::ordered_json;

// Returns a reference, either into this recipe or to the shared neutral value, so it must not be
// kept across a change to the recipe's adjustments.
const LookAdjustments& LookRecipe::resolvedAdjustments() const {
    return adjustments ? *adjustments : LookAdjustments::defaultValue();
}

void setResolvedAdjustments(LookRecipe& recipe, LookAdjustments adjustments) {
    // The comparison covers the optional fields too: a value whose one difference is a halation
    // present at 0 is not neutral and is stored, because that 0 overrides the film look.
    if (adjustments == LookAdjustments::defaultValue())
        recipe.adjustments = std::nullopt;
    else
        recipe.adjustments = std::move(adjustments);
}

FilmTexture LookRecipe::filmTexture() const {
    // The qualification is needed because the member function of the same name hides the free one.
    FilmTexture t = quorvel::filmTexture(look, strength);
    const LookAdjustments& a = resolvedAdjustments();
    // The replacement ignores strength, so a halation of 0 switches off the look's own at any
    // strength. Grain adds up instead: a look grain of 10 at strength 0.5 gives 5, and an
    // adjustment grain of 20 makes it 25.
    if (a.halation) t.halation = *a.halation;
    if (a.bloom) t.bloom = *a.bloom;
    t.grain += a.grain;
    return t;
}

std::optional<std::string> LookRecipe::unsupportedVersionMessage() const {
    // Versions 1 and 2 would be reported as well, but a decoded recipe no longer carries them.
    if (version == currentVersion) return std::nullopt;
    return "Look recipe version " + std::to_string(version) + " is not supported.";
}

void LookRecipe::writeJson(ordered_json& j) const {
    makeJsonObject(j);
    setJsonString(j, "look", rawValue(look));
    model::detail::setEncodable(j, "strength", strength, "LookRecipe");
    model::detail::setEncodable(j, "exposure", exposure, "LookRecipe");
    setJsonString(j, "aspect", rawValue(aspect));
    setJsonString(j, "flash", rawValue(flash));
    setJsonString(j, "gel", rawValue(gel));
    if (aperture) model::detail::setEncodable(j, "aperture", *aperture, "LookRecipe");
    if (adjustments) adjustments->writeJson(setJsonMember(j, "adjustments"));
    if (crop) crop->writeJson(setJsonMember(j, "crop"));
    setJsonInteger(j, "version", version);
    // Kept last because the reference points into j: adding another member to an ordered_json may
    // move the existing ones.
    ordered_json& spots = setJsonMember(j, "healSpots");
    makeJsonArray(spots);
    for (const auto& s : healSpots) s.writeJson(appendJsonElement(spots));
}

namespace {

constexpr const char* kRecord = "LookRecipe";

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

double requiredNumber(const json& j, const char* key) {
    // A null value is present, so it is "not a number" rather than missing.
    const json* value = jsonMemberOrNull(j, key);
    if (!value) model::detail::failDecoding(kRecord, quoted(key) + " is missing.");
    auto v = model::detail::numberValue(*value);
    if (!v) model::detail::failDecoding(kRecord, quoted(key) + " is not a number.");
    // JSON text has no NaN or infinity, but a json value built in memory can hold one.
    if (!std::isfinite(*v)) model::detail::failDecoding(kRecord, quoted(key) + " is not finite.");
    return *v;
}

// Missing or null gives the default; a name that is not a raw value fails the recipe.
template <class E, class FromRaw>
E optionalEnum(const json& j, const char* key, E fallback, FromRaw fromRaw) {
    const json* v = model::detail::member(j, key);
    if (!v) return fallback;
    const std::optional<std::string> text = jsonString(*v);
    if (!text) model::detail::failDecoding(kRecord, quoted(key) + " is not a string.");
    auto e = fromRaw(*text);
    if (!e) model::detail::failDecoding(kRecord, quoted(key) + " names no known value.");
    return *e;
}

}  // namespace

// Fills a local recipe, so a throw part way leaves the caller with nothing half decoded.
LookRecipe LookRecipe::fromJson(const json& j) {
    model::detail::requireObject(j, kRecord);
    LookRecipe r;

    const json* lookValue = jsonMemberOrNull(j, "look");
    if (!lookValue) model::detail::failDecoding(kRecord, "\"look\" is missing.");
    const std::optional<std::string> lookText = jsonString(*lookValue);
    if (!lookText) model::detail::failDecoding(kRecord, "\"look\" is not a string.");
    auto look = photoLookFromRaw(*lookText);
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
        if (!isJsonArray(*v)) model::detail::failDecoding(kRecord, "\"healSpots\" is not a list.");
        const std::size_t n = jsonArraySize(*v);
        r.healSpots.reserve(n);
        // One damaged spot fails the whole recipe, unlike a damaged mask, which costs only the
        // mask list. Spots are not tested with isValid here.
        for (std::size_t i = 0; i < n; ++i) r.healSpots.push_back(HealSpot::fromJson(jsonElement(*v, i)));
    }

    if (const json* v = model::detail::member(j, "crop")) {
        try {
            // When decoding throws, the assignment does not take place and crop stays absent.
            r.crop = CropBox::fromJson(*v);
        } catch (const JsonDecodingError&) {
        }
    }

    // A missing or null version counts as 1, which the lifting below turns into 3.
    int version = 1;
    if (const json* v = model::detail::member(j, "version")) {
        auto i = model::detail::integerValue(*v);
        // The range is tested before the narrowing cast, so 3000000000 is refused instead of
        // wrapping to another number.
        if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
            model::detail::failDecoding(kRecord, "\"version\" is not an integer.");
        version = static_cast<int>(*i);
    }
    // 1 and 2 become 3, while 4 or 0 is kept and later yields the unsupported message.
    r.version = isLegacyVersion(version) ? currentVersion : version;
    return r;
}

std::string LookRecipe::encoded() const {
    return encodingRecord(kRecord, [&] { return encodeJsonBuiltBy([&](ordered_json& j) { writeJson(j); }); });
}

LookRecipe LookRecipe::decode(std::string_view text) {
    // Text that is not JSON, a number beyond a double, or nesting past the limit.
    LookRecipe r;
    // The recipe is assigned inside the callback. Without the test of the result, unreadable text
    // would come back as a default recipe that looks like a real one.
    if (!readJsonText(text, [&](const json& j) { r = fromJson(j); }))
        model::detail::failDecoding(kRecord, "the text is not JSON.");
    return r;
}

}  // namespace quorvel
