/*
 * Covers the decoding rules of three small edit types: HealSpot, DenoiseSettings and UserMask.
 * They differ in how they treat bad numbers: a heal spot keeps whatever finite value it reads and
 * leaves the judgement to isValid, while the other two clamp numbers into range as they decode.
 * Wrong types and missing required keys raise JsonDecodingError in all three.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "model/DenoiseSettings.hpp"
#include "model/HealSpot.hpp"
#include "model/UserMask.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

TEST(HealSpotTest, Validity) {
    struct Case {
        HealSpot spot;
        bool valid;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row lists centre x, centre y, radius, then the source offset x and y. The radius must
    // be above 0 and at most 0.25, and both the centre and centre plus offset must lie in 0 to 1,
    // edges included. In the seventh row the source is (1.0 - 1.0, 0.0 + 1.0) = (0, 1), which
    // still passes.
    const Case cases[] = {
        {{0.5, 0.5, 0.25, 0.1, 0}, true},
        {{0.5, 0.5, 0.2500001, 0.1, 0}, false},
        {{0.5, 0.5, 0, 0.1, 0}, false},
        {{0.95, 0.5, 0.1, 0.1, 0}, false},  // source centre at x 1.05
        {{0.95, 0.5, 0.1, -0.1, 0}, true},
        {{0.5, 0.5, 0.1, 0, 0}, false},     // copies from itself
        {{1.0, 0.0, 0.1, -1.0, 1.0}, true},
        {{-0.01, 0.5, 0.1, 0.1, 0}, false},
        {{0.5, 0.5, 0.1, nan, 0}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].spot.isValid(), cases[i].valid) << i;
}

TEST(HealSpotTest, DecodingIsStrictAndUnclamped) {
    const auto s = HealSpot::fromJson(
        json::parse(R"({"centerX":1.5,"centerY":-2,"radius":3,"sourceOffsetX":0,"sourceOffsetY":0})"));
    // Every out-of-range number survives decoding, so a caller has to ask isValid before using a
    // decoded spot.
    EXPECT_EQ(s, (HealSpot{1.5, -2, 3, 0, 0}));
    EXPECT_THROW(HealSpot::fromJson(json::parse(R"({"centerX":0.5,"centerY":0.5,"sourceOffsetX":0,"sourceOffsetY":0})")),
                 JsonDecodingError);
    // A null radius counts as an error, just like a missing one. There is no default to fall back
    // on.
    EXPECT_THROW(HealSpot::fromJson(
                     json::parse(R"({"centerX":0.5,"centerY":0.5,"radius":null,"sourceOffsetX":0,"sourceOffsetY":0})")),
                 JsonDecodingError);
}

TEST(DenoiseSettingsTest, ModeRequiredStrengthClamped) {
    struct Case {
        const char* text;
        std::optional<DenoiseSettings> expected;  // nothing: decoding fails
    };
    // Strength has a default and a range, so missing or null gives 50, 250 gives 100 and -4 gives
    // 0. Text in its place still fails, and mode is matched with its exact case.
    const Case cases[] = {
        {R"({"mode":"manual"})", DenoiseSettings{DenoiseMode::manual, 50}},
        {R"({"mode":"auto","strength":null})", DenoiseSettings{DenoiseMode::auto_, 50}},
        {R"({"mode":"manual","strength":250})", DenoiseSettings{DenoiseMode::manual, 100}},
        {R"({"mode":"manual","strength":-4})", DenoiseSettings{DenoiseMode::manual, 0}},
        {R"({"mode":"manual","strength":"high"})", std::nullopt},
        {R"({"mode":"Manual"})", std::nullopt},
        {R"({"strength":20})", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(DenoiseSettings::fromJson(json::parse(c.text)), *c.expected) << c.text;
        } else {
            EXPECT_THROW(DenoiseSettings::fromJson(json::parse(c.text)), JsonDecodingError) << c.text;
        }
    }
    // JSON text cannot spell infinity, so it is placed in the parsed tree. It gives the default 50
    // and is not clamped to 100 as 250 is.
    json inf = json::parse(R"({"mode":"manual"})");
    inf["strength"] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DenoiseSettings::fromJson(inf).strength, 50);
    EXPECT_EQ(DenoiseSettings{}.toJson().dump(), R"({"mode":"auto","strength":50.0})");
}

TEST(UserMaskTest, DecodingFillsDefaultsAndClamps) {
    const auto a = UserMask::fromJson(json::parse(R"({"kind":"sky"})"));
    const auto b = UserMask::fromJson(json::parse(R"({"kind":"sky"})"));
    EXPECT_NE(a.id, b.id);  // a fresh identity per decode
    EXPECT_EQ(a.exposure, 0);
    EXPECT_EQ(a.clarity, 0);
    EXPECT_EQ(a.start, (UserMask::Point{0.5, 0.15}));
    EXPECT_EQ(a.end, (UserMask::Point{0.5, 0.75}));

    // Each part exercises one rule: the lower-case id is accepted, 5 and -250 are clamped to 3 and
    // -100, the point (1.4, -0.2) moves to (1, 0), and a null end takes the default.
    const auto c = UserMask::fromJson(json::parse(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"linearGradient","exposure":5,"temperature":-250,)"
        R"("start":{"x":1.4,"y":-0.2},"end":null})"));
    EXPECT_EQ(c.id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(c.exposure, 3);
    EXPECT_EQ(c.temperature, -100);
    EXPECT_EQ(c.start, (UserMask::Point{1, 0}));
    EXPECT_EQ(c.end, UserMask::defaultEnd);

    // Clamping only helps numbers. A missing or unknown kind, a malformed id, text for a number or
    // a point without y rejects the mask.
    for (const char* bad : {R"({})", R"({"kind":"clouds"})", R"({"kind":"sky","id":"not-a-uuid"})",
                            R"({"kind":"sky","exposure":"bright"})", R"({"kind":"sky","start":{"x":0.5}})"})
        EXPECT_THROW(UserMask::fromJson(json::parse(bad)), JsonDecodingError) << bad;

    // This holds only because toJson writes the id. Without it, decoding would make a new one and
    // the masks would differ.
    EXPECT_EQ(UserMask::fromJson(json::parse(c.toJson().dump())), c);
    UserMask d = c;
    // The id takes part in equality, so two masks with the same settings but different ids are not
    // equal.
    d.id = Uuid::random();
    EXPECT_NE(d, c);
}

TEST(UserMaskTest, KindLabels) {
    EXPECT_EQ(label(UserMaskKind::background), "Background");
    EXPECT_EQ(label(UserMaskKind::linearGradient), "Linear Gradient");
    EXPECT_EQ(userMaskKindFromRaw("linearGradient"), UserMaskKind::linearGradient);
}

}  // namespace
}  // namespace quorvel
