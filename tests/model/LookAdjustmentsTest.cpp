/*
 * Exercises LookAdjustments, the tolerant layer of the recipe format. Any JSON object decodes
 * here: sliders are clamped or reset to neutral, and damaged optional parts become absent, so only
 * a root that is not an object throws. The later tests check that in-range values survive a round
 * trip with the same hash, and which edits count towards cubeKey.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "model/LookAdjustments.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

TEST(LookAdjustmentsTest, EmptyObjectIsNeutralAndNeutralEncodesSeventeenKeys) {
    EXPECT_EQ(LookAdjustments::fromJson(json::object()), LookAdjustments::defaultValue());
    EXPECT_TRUE(LookAdjustments{}.isDefault());

    const auto j = LookAdjustments::defaultValue().toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The optional parts denoise, halation, bloom and masks are absent in a neutral value, so they
    // write no key. The seventeen others are written even at their defaults.
    EXPECT_EQ(keys, (std::vector<std::string>{"contrast", "highlights", "shadows", "whites", "blacks", "temperature",
                                              "tint", "vibrance", "saturation", "clarity", "vignette", "grain",
                                              "sharpening", "noiseReduction", "curves", "hsl", "grading"}));
}

TEST(LookAdjustmentsTest, SlidersClampAndDamagedValuesBecomeNeutral) {
    struct Case {
        const char* text;
        // A pointer to member lets each row name the one field to read after decoding, so a single
        // loop can check different sliders.
        double LookAdjustments::*field;
        double expected;
    };
    // Contrast and shadows run from -100 to 100, grain and noiseReduction from 0 to 100. A value
    // of the wrong type, including true, becomes 0 and does not throw.
    const Case cases[] = {
        {R"({"contrast":250})", &LookAdjustments::contrast, 100},
        {R"({"shadows":-400})", &LookAdjustments::shadows, -100},
        {R"({"grain":-5})", &LookAdjustments::grain, 0},
        {R"({"noiseReduction":140})", &LookAdjustments::noiseReduction, 100},
        {R"({"tint":"warm"})", &LookAdjustments::tint, 0},
        {R"({"tint":null})", &LookAdjustments::tint, 0},
        {R"({"vignette":true})", &LookAdjustments::vignette, 0},
        {R"({"clarity":-37.5})", &LookAdjustments::clarity, -37.5},
    };
    for (const auto& c : cases) EXPECT_EQ(LookAdjustments::fromJson(json::parse(c.text)).*c.field, c.expected) << c.text;

    // Non-finite numbers can only arrive through a tree built in memory. Infinity resets a slider
    // to 0 where 250 would clamp to 100, and a NaN halation becomes absent.
    json inMemory = json::object();
    inMemory["whites"] = std::numeric_limits<double>::infinity();
    inMemory["halation"] = std::numeric_limits<double>::quiet_NaN();
    const auto a = LookAdjustments::fromJson(inMemory);
    EXPECT_EQ(a.whites, 0);
    EXPECT_FALSE(a.halation);
}

TEST(LookAdjustmentsTest, OptionalPartsFallBackToAbsent) {
    auto decode = [](const char* text) { return LookAdjustments::fromJson(json::parse(text)); };
    EXPECT_EQ(decode(R"({"halation":150})").halation, 100.0);
    EXPECT_EQ(decode(R"({"halation":-3})").halation, 0.0);
    EXPECT_FALSE(decode(R"({})").halation);
    EXPECT_NE(decode(R"({})"), decode(R"({"bloom":0})"));  // absent keeps the look's own bloom

    EXPECT_FALSE(decode(R"({"masks":[]})").masks);
    // One unreadable mask drops the whole list, including the good sky mask, so a partial list
    // never appears. An empty list also reads as absent.
    EXPECT_FALSE(decode(R"({"masks":[{"kind":"sky"},{"kind":"clouds"}]})").masks);
    EXPECT_EQ(decode(R"({"masks":[{"kind":"sky"},{"kind":"people"}]})").masks->size(), 2u);

    // Damage stays local: the bad denoise becomes absent and the bad curves neutral, a balance of
    // 150 is clamped to 100, and the contrast of 20 beside them is untouched.
    const auto damaged = decode(R"({"denoise":{"mode":"loud"},"contrast":20,"curves":7,"grading":{"balance":150}})");
    EXPECT_FALSE(damaged.denoise);
    EXPECT_EQ(damaged.contrast, 20);
    EXPECT_EQ(damaged.curves, ToneCurves{});
    EXPECT_EQ(damaged.grading.balance, 100);

    EXPECT_THROW(LookAdjustments::fromJson(json::parse("[]")), JsonDecodingError);
    EXPECT_THROW(LookAdjustments::fromJson(json::parse("\"flat\"")), JsonDecodingError);
}

// The values sit inside their ranges, some right at the edge, so decoding has nothing to clamp and
// equality can be exact.
TEST(LookAdjustmentsTest, InRangeValuesRoundTrip) {
    LookAdjustments a;
    a.highlights = -55;
    a.temperature = 100;
    a.sharpening = 40;
    a.curves.master = {0.05, 0.2, 0.5, 0.8, 1};
    a.hsl.hue = {1, 2, 3, 4, 5, 6, 7, -100};
    a.grading = {180, 30, 60, 15, -20};
    a.denoise = DenoiseSettings{DenoiseMode::auto_, 50};
    a.bloom = 12.5;
    UserMask m;
    m.kind = UserMaskKind::subject;
    m.temperature = -30;
    m.end = {0.25, 0.9};
    a.masks = std::vector<UserMask>{m};

    const auto back = LookAdjustments::fromJson(json::parse(a.toJson().dump()));
    EXPECT_EQ(back, a);
    // Equal values must hash alike, or a hashed container would miss an entry that was saved and
    // loaded again.
    EXPECT_EQ(std::hash<LookAdjustments>{}(back), std::hash<LookAdjustments>{}(a));

    LookAdjustments emptyList;
    emptyList.masks = std::vector<UserMask>{};
    // An empty mask list is the one state here that does not survive: it is written as [] but
    // reads back as absent.
    EXPECT_EQ(emptyList.toJson()["masks"], nlohmann::ordered_json::array());
    EXPECT_FALSE(LookAdjustments::fromJson(json::parse(emptyList.toJson().dump())).masks);
}

TEST(LookAdjustmentsTest, CubeKeyIdentityIgnoresHuesAndBalance) {
    // The hues and the balance are set while both grading amounts stay at zero, so they have
    // nothing to act on and the key remains the identity.
    LookAdjustments a;
    a.grading.shadowHue = 90;
    a.grading.highlightHue = 300;
    a.grading.balance = 40;
    a.temperature = 50;  // not baked into the cube
    a.masks = std::vector<UserMask>{UserMask{}};
    EXPECT_TRUE(a.cubeKey().isIdentity());

    a.highlights = -30;  // the darkening half is another filter's
    a.shadows = 30;      // and so is the brightening half
    EXPECT_TRUE(a.cubeKey().isIdentity());

    // Each edit is one the cube does depend on. The first two take the other sign from the values
    // above: highlights go from -30 to 10 and shadows from 30 to -10.
    std::vector<std::function<void(LookAdjustments&)>> edits = {
        [](LookAdjustments& x) { x.highlights = 10; },      [](LookAdjustments& x) { x.shadows = -10; },
        [](LookAdjustments& x) { x.vibrance = 1; },         [](LookAdjustments& x) { x.curves.blue[1] = 0.3; },
        [](LookAdjustments& x) { x.hsl.luminance[7] = 5; }, [](LookAdjustments& x) { x.grading.highlightAmount = 1; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Starting from a fresh copy keeps the edits from piling up, so a failure points at the
        // one edit with that index.
        LookAdjustments b = a;
        edits[i](b);
        EXPECT_FALSE(b.cubeKey().isIdentity()) << i;
        EXPECT_NE(b.cubeKey(), a.cubeKey()) << i;
    }
}

}  // namespace
}  // namespace quorvel
