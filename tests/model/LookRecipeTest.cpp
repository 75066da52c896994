/*
 * Fixes the wire format of LookRecipe and its split between strict and tolerant parts. Look,
 * strength and exposure must be present and well formed; other top-level keys may be missing or
 * null, yet most of them still fail the whole recipe on a wrong type. Adjustments and crop are the
 * exception and fall back to absent. The tests also cover version lifting, the ban on non-finite
 * numbers, exact equality with matching hashes, and the raw values of the capture enumerations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "model/CaptureFormat.hpp"
#include "model/LookRecipe.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

// Iterating an ordered_json visits keys in insertion order, so the result shows the order in which
// they are written.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Sets every optional part with in-range values, so a round trip must give back an equal recipe.
// The non-finite test also dereferences the adjustments, their masks, the crop and the second heal
// spot, so these have to stay filled.
LookRecipe fullRecipe() {
    LookRecipe r;
    r.look = PhotoLook::tealNight;
    r.strength = 0.85;
    r.exposure = -0.7;
    r.aspect = FrameAspect::r239;
    r.flash = FlashMode::gel;
    r.gel = FlashGel::teal;
    r.aperture = 2.8;
    LookAdjustments a;
    a.contrast = 12;
    a.grain = 30;
    a.curves.red = {0, 0.3, 0.5, 0.7, 0.95};
    a.hsl.saturation[static_cast<int>(ColorBand::blue)] = -40;
    a.grading.shadowAmount = 25;
    a.denoise = DenoiseSettings{DenoiseMode::manual, 70};
    // Zero is deliberate: a present halation of 0 is different from an absent one and must survive
    // the round trip.
    a.halation = 0;
    UserMask m;
    m.kind = UserMaskKind::linearGradient;
    m.exposure = 1.5;
    a.masks = std::vector<UserMask>{m};
    r.adjustments = a;
    r.crop = CropBox{0.1, 0.2, 0.5, 0.6, -3.5, 1, true};
    r.healSpots = {{0.4, 0.5, 0.05, 0.1, 0}, {0.2, 0.2, 0.02, 0, -0.1}};
    return r;
}

TEST(LookRecipeTest, MinimalRecipeTakesDefaultsAndReencodesInFixedOrder) {
    const auto r = LookRecipe::fromJson(json::parse(R"({"look":"neon","strength":0.65,"exposure":0.5})"));
    EXPECT_EQ(r.look, PhotoLook::neon);
    EXPECT_EQ(r.aspect, FrameAspect::native);
    EXPECT_EQ(r.flash, FlashMode::off);
    EXPECT_EQ(r.gel, FlashGel::cto);
    EXPECT_FALSE(r.aperture || r.adjustments || r.crop);
    EXPECT_EQ(r.version, 3);
    EXPECT_TRUE(r.healSpots.empty());
    // Aperture, adjustments and crop leave no key when absent, while version and an empty
    // healSpots list are still written.
    EXPECT_EQ(r.encoded(),
              R"({"look":"neon","strength":0.65,"exposure":0.5,"aspect":"3:4","flash":"off","gel":"cto",)"
              R"("version":3,"healSpots":[]})");
}

TEST(LookRecipeTest, FullRecipeRoundTripsWithOptionalKeysInPlace) {
    const LookRecipe r = fullRecipe();
    const auto j = r.toJson();
    // The optional keys come between gel and version, so their presence never moves the order of
    // the others.
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"look", "strength", "exposure", "aspect", "flash", "gel", "aperture",
                                                   "adjustments", "crop", "version", "healSpots"}));
    EXPECT_EQ(j["look"], "tealnight");
    const LookRecipe back = LookRecipe::decode(r.encoded());
    EXPECT_EQ(back, r);
    EXPECT_EQ(std::hash<LookRecipe>{}(back), std::hash<LookRecipe>{}(r));
    EXPECT_EQ(back.encoded(), r.encoded());
}

TEST(LookRecipeTest, VersionsAreLiftedOrKept) {
    struct Case {
        const char* version;  // JSON text, or nullptr for a missing key
        int expected;
    };
    // Missing, null, 1 and 2 are lifted to the current 3, and 3.0 counts as the whole number 3.
    // The values 4 and 0 are kept as read, so a recipe from a newer version can still be
    // recognised.
    for (const Case c : {Case{nullptr, 3}, Case{"null", 3}, Case{"1", 3}, Case{"2", 3}, Case{"3", 3}, Case{"3.0", 3},
                         Case{"4", 4}, Case{"0", 0}}) {
        std::string text = R"({"look":"cover","strength":0.6,"exposure":0)";
        if (c.version) text += std::string(R"(,"version":)") + c.version;
        text += "}";
        const auto r = LookRecipe::decode(text);
        EXPECT_EQ(r.version, c.expected) << text;
    }
    LookRecipe newer;
    newer.version = 4;
    // Decoding does not reject version 4. The message is how a caller learns that the recipe is
    // not supported, and it is empty for a default recipe.
    EXPECT_EQ(newer.unsupportedVersionMessage(), "Look recipe version 4 is not supported.");
    EXPECT_FALSE(LookRecipe{}.unsupportedVersionMessage());
}

TEST(LookRecipeTest, RequiredPartsFailTheWholeRecipe) {
    // Raw values are case-sensitive and differ from the enumerator names, so "tealNight" and
    // "r16x9" fail where "tealnight" and "16:9" pass. A version must be a whole number, which
    // rules out 2.5. One heal spot without a radius sinks the whole recipe, and text that is not
    // JSON gives the same exception type as a wrong field.
    const char* bad[] = {
        R"([1,2])",
        R"({"strength":0.6,"exposure":0})",
        R"({"look":"cover","exposure":0})",
        R"({"look":"cover","strength":"0.6","exposure":0})",
        R"({"look":"cover","strength":null,"exposure":0})",
        R"({"look":"cover","strength":true,"exposure":0})",
        R"({"look":"Cover","strength":0.6,"exposure":0})",
        R"({"look":"tealNight","strength":0.6,"exposure":0})",
        R"({"look":"cover","strength":0.6,"exposure":0,"aspect":"4:3"})",
        R"({"look":"cover","strength":0.6,"exposure":0,"aspect":"r16x9"})",
        R"({"look":"cover","strength":0.6,"exposure":0,"flash":"strobe"})",
        R"({"look":"cover","strength":0.6,"exposure":0,"gel":2})",
        R"({"look":"cover","strength":0.6,"exposure":0,"aperture":"f2"})",
        R"({"look":"cover","strength":0.6,"exposure":0,"version":"3"})",
        R"({"look":"cover","strength":0.6,"exposure":0,"version":2.5})",
        R"({"look":"cover","strength":0.6,"exposure":0,"healSpots":{}})",
        R"({"look":"cover","strength":0.6,"exposure":0,"healSpots":[{"centerX":0.5,"centerY":0.5,"sourceOffsetX":0.1,"sourceOffsetY":0}]})",
        R"(not json)",
    };
    for (const char* text : bad) EXPECT_THROW(LookRecipe::decode(text), JsonDecodingError) << text;
}

TEST(LookRecipeTest, DamagedOptionalPartsFallBackWhileTheRestDecodes) {
    // Null stands for a missing key in flash, gel, aperture and healSpots. Adjustments and crop of
    // the wrong type are dropped, where a wrong flash or aperture would throw. The version 2 is
    // lifted to 3 on the way.
    const auto r = LookRecipe::decode(
        R"({"look":"hdr","strength":0.5,"exposure":1,"aspect":"1.6","flash":null,"gel":null,"aperture":null,)"
        R"("adjustments":"damaged","crop":[1,2],"healSpots":null,"version":2})");
    EXPECT_EQ(r.look, PhotoLook::hdr);
    EXPECT_EQ(r.exposure, 1);
    EXPECT_EQ(r.aspect, FrameAspect::wide);
    EXPECT_EQ(r.flash, FlashMode::off);
    EXPECT_FALSE(r.adjustments);
    EXPECT_FALSE(r.crop);
    EXPECT_EQ(r.version, 3);

    // Inner damage is repaired by the parts' own tolerant decoders.
    const auto repaired = LookRecipe::decode(
        R"({"look":"hdr","strength":0.5,"exposure":0,"adjustments":{"contrast":250},"crop":{"width":"wide"}})");
    // Both parts are objects this time, so they are kept and mended inside: contrast 250 becomes
    // 100 and the unreadable width becomes 1. The assert guards the dereferences below.
    ASSERT_TRUE(repaired.adjustments && repaired.crop);
    EXPECT_EQ(repaired.adjustments->contrast, 100);
    EXPECT_EQ(repaired.crop->width, 1);
}

TEST(LookRecipeTest, NonFiniteNumbersNeverEnterOrLeaveARecipe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry spoils one number at a different depth, from a top-level field down to a point
    // inside a mask. This shows that toJson checks nested parts too and does not write such a
    // number as null.
    std::vector<std::function<void(LookRecipe&)>> spoil = {
        [&](LookRecipe& r) { r.strength = nan; },
        [&](LookRecipe& r) { r.exposure = -inf; },
        [&](LookRecipe& r) { r.aperture = nan; },
        [&](LookRecipe& r) { r.adjustments->curves.master[2] = inf; },
        [&](LookRecipe& r) { r.adjustments->masks->front().start.x = nan; },
        [&](LookRecipe& r) { r.crop->angle = inf; },
        [&](LookRecipe& r) { r.healSpots[1].radius = nan; },
    };
    for (std::size_t i = 0; i < spoil.size(); ++i) {
        // A fresh recipe each round leaves one bad number in it, so every spot is proven to throw
        // by itself.
        LookRecipe r = fullRecipe();
        spoil[i](r);
        EXPECT_THROW(r.toJson(), JsonEncodingError) << i;
    }

    // Values built in memory (not parsed) can hold them; decoding refuses every required spot.
    for (const char* key : {"strength", "exposure", "aperture"}) {
        json j = json::parse(R"({"look":"cover","strength":0.6,"exposure":0})");
        // The aperture is not in the text, so this line adds it. A NaN there is refused although a
        // null aperture is accepted.
        j[key] = nan;
        EXPECT_THROW(LookRecipe::fromJson(j), JsonDecodingError) << key;
    }
    json spot = json::parse(R"({"look":"cover","strength":0.6,"exposure":0,"healSpots":[)"
                            R"({"centerX":0.5,"centerY":0.5,"radius":0.1,"sourceOffsetX":0.1,"sourceOffsetY":0}]})");
    // The spot is complete and finite up to here, so the radius alone causes the failure.
    spot["healSpots"][0]["radius"] = inf;
    EXPECT_THROW(LookRecipe::fromJson(spot), JsonDecodingError);
}

TEST(LookRecipeTest, EqualityIsExact) {
    LookRecipe a, b;
    // Equality has no tolerance: a difference of 1e-12 in strength is enough. Approximate matching
    // belongs to PresetStore.
    b.strength = a.strength + 1e-12;
    EXPECT_NE(a, b);

    b = a;
    b.adjustments = LookAdjustments::defaultValue();
    EXPECT_NE(a, b);  // why neutral adjustments are stored as absent

    // Negative and positive zero compare equal but have different bits, so the hash must treat
    // them as one value to agree with equality.
    a.exposure = -0.0;
    b = LookRecipe{};
    b.exposure = 0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<LookRecipe>{}(a), std::hash<LookRecipe>{}(b));
    // Comparing addresses shows that a recipe without adjustments hands out the shared default
    // object and not a copy.
    EXPECT_EQ(&a.resolvedAdjustments(), &LookAdjustments::defaultValue());
}

TEST(CaptureEnumerationsTest, RawValuesAndAmbientFrame) {
    EXPECT_EQ(frameAspectFromRaw("16:9"), FrameAspect::r16x9);
    EXPECT_EQ(frameAspectFromRaw("r16x9"), std::nullopt);
    // Going through the full list proves that each aspect's raw text leads back to the same
    // aspect.
    for (FrameAspect a : allFrameAspects()) EXPECT_EQ(frameAspectFromRaw(rawValue(a)), a);
    EXPECT_EQ(captureFormatFromRaw("bayerRAW"), CaptureFormat::bayerRAW);
    EXPECT_EQ(flashGelFromRaw("Teal"), std::nullopt);

    std::vector<FlashMode> ambient;
    for (FlashMode m : allFlashModes())
        if (usesAmbientFrame(m)) ambient.push_back(m);
    // The result follows the order of allFlashModes(), so this checks that order together with
    // membership.
    EXPECT_EQ(ambient, (std::vector<FlashMode>{FlashMode::blend, FlashMode::gel, FlashMode::drag, FlashMode::fill}));
}

}  // namespace
}  // namespace quorvel
