// SceneAnalyzer: the look chooser's rules and the measurements feeding them.
#include "render/SceneAnalyzer.hpp"

#include "platform/imaging/Color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Signals that meet no rule up to 16: no faces, no labels, E 10, contrast 0.2, saturation 0.3.
SceneSignals plain() {
    SceneSignals s;
    // Both values stay under the bounds the table probes: saturation 0.3 is below the 0.32 of rule
    // 6, and contrast 0.2 is below the 0.3 that triggers rules 12 and 13. A row therefore changes
    // the outcome through the fields it sets itself.
    s.saturation = 0.3;
    s.contrast = 0.2;
    return s;
}

TEST(SceneAnalyzer, ChooseLookTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* label;
        SceneSignals signals;
        PhotoLook expected;
    };
    // Applies an edit to a fresh copy of plain() and returns it by value, so rows can't affect one
    // another. The edits must take their argument by reference; taken by value, the change would
    // land in a copy and be lost.
    auto with = [](auto change) {
        SceneSignals s = plain();
        change(s);
        return s;
    };
    // The number in a label is the rule's place in the order. Several rows sit right on a bound to
    // fix whether it is inclusive: a face of 0.12 already counts as large and 0.035 as a cover
    // face, while a food score of 0.3, a saturation of 0.32 and a kelvin of 4300 don't pass
    // theirs.
    const Case cases[] = {
        {"1 large face, dark", with([](auto& s) { s.faceArea = 0.2; s.ev = 3; }), PhotoLook::blockbuster},
        {"2 face, warm light, bright", with([](auto& s) { s.faceArea = 0.2; s.kelvin = 3800; s.ev = 9; }),
         PhotoLook::riviera},
        {"3 large face in daylight", with([](auto& s) { s.faceArea = 0.2; s.ev = 12; }), PhotoLook::portrait},
        {"3 face of exactly 0.12", with([](auto& s) { s.faceArea = 0.12; }), PhotoLook::portrait},
        {"4 face of exactly 0.035", with([](auto& s) { s.faceArea = 0.035; s.faceCount = 1; }), PhotoLook::cover},
        {"4 warm face but dim", with([](auto& s) { s.faceArea = 0.05; s.kelvin = 3800; s.ev = 7; }),
         PhotoLook::cover},
        {"5 night, colourful", with([](auto& s) { s.ev = 2; s.saturation = 0.4; }), PhotoLook::neon},
        {"6 night, saturation exactly 0.32", with([](auto& s) { s.ev = 2; s.saturation = 0.32; }),
         PhotoLook::monograph},
        {"7 seafood is food before it is sea", with([](auto& s) { s.ev = 12; s.labels = {{"seafood", 0.5f}}; }),
         PhotoLook::billboard},
        {"7 food score exactly 0.3 does not count", with([](auto& s) { s.labels = {{"food", 0.3f}}; }),
         PhotoLook::instant},
        {"8 bright beach", with([](auto& s) { s.ev = 11; s.labels = {{"beach", 0.26f}}; }), PhotoLook::postcard},
        {"9 warm light", with([](auto& s) { s.kelvin = 4299; s.ev = 7.5; }), PhotoLook::riviera},
        {"9 kelvin 4300 is not warm", with([](auto& s) { s.kelvin = 4300; }), PhotoLook::instant},
        {"9 kelvin not a number is not warm",
         with([](auto& s) { s.kelvin = std::numeric_limits<double>::quiet_NaN(); }), PhotoLook::instant},
        {"10 nature, bright", with([](auto& s) { s.ev = 11; s.labels = {{"forest", 0.4f}}; }),
         PhotoLook::postcard},
        {"11 nature", with([](auto& s) { s.labels = {{"flowerbed", 0.4f}}; }), PhotoLook::atlas},
        {"12 contrasty and grey", with([](auto& s) { s.contrast = 0.3; s.saturation = 0.1; }),
         PhotoLook::monograph},
        {"13 contrasty", with([](auto& s) { s.contrast = 0.3; }), PhotoLook::hdr},
        {"14 architecture", with([](auto& s) { s.labels = {{"building", 0.5f}}; }), PhotoLook::hdr},
        {"15 dim", with([](auto& s) { s.ev = 7.4; }), PhotoLook::prestige},
        {"16 very colourful", with([](auto& s) { s.saturation = 0.46; }), PhotoLook::billboard},
        {"17 a small face", with([](auto& s) { s.faceArea = 0.02; s.faceCount = 1; }), PhotoLook::atlas},
        {"17 face of 0.0349 is small", with([](auto& s) { s.faceArea = 0.0349; s.faceCount = 1; }),
         PhotoLook::atlas},
        {"18 otherwise (E absent is 10, not below 7.5)", plain(), PhotoLook::instant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SceneAnalyzer::chooseLook(c.signals), c.expected);
    }
}

TEST(SceneAnalyzer, LabelsAreKeptAboveOneTenthAndMatchedBySubstring) {
    // A score of exactly 0.1 is dropped, so sky disappears. Keys are lower-cased, which folds the
    // two spellings of building into one entry holding 0.7.
    const SceneAnalyzer::Classification observations[] = {
        {"Seafood", 0.5f}, {"Sky", 0.1f}, {"Building", 0.2f}, {"building", 0.7f}};
    const auto labels = SceneAnalyzer::keptLabels(observations);
    EXPECT_EQ(labels, (std::map<std::string, float>{{"seafood", 0.5f}, {"building", 0.7f}}));
    EXPECT_EQ(SceneAnalyzer::bestLabelScore(labels, SceneAnalyzer::KeywordSet::food), 0.5f);
    // One label may count in several sets: seafood contains both "food" and "sea". With sky
    // dropped, it is what gives this set its 0.5.
    EXPECT_EQ(SceneAnalyzer::bestLabelScore(labels, SceneAnalyzer::KeywordSet::beachAndSky), 0.5f);
    EXPECT_EQ(SceneAnalyzer::bestLabelScore(labels, SceneAnalyzer::KeywordSet::architecture), 0.7f);
    // No match is an empty optional, which differs from a score of 0.
    EXPECT_EQ(SceneAnalyzer::bestLabelScore(labels, SceneAnalyzer::KeywordSet::nature), std::nullopt);
}

TEST(SceneAnalyzer, ColorStatsMeasureSaturationAndLumaSpread) {
    // Encoded sRGB values given directly; the picture is their linear form.
    auto picture = [](int width, int height, auto colorAt) {
        ImageBuilder b(width, height, 3);
        for (int r = 0; r < height; ++r)
            for (int i = 0; i < width; ++i) {
                const Color c = colorAt(i, r);
                for (int k = 0; k < 3; ++k) b.scanline(r)[i * 3 + k] = c[std::size_t(k)];
            }
        // build() consumes the builder, so it has to be the last use of b. Decoding matters for
        // the expected numbers: the pink (1, 0.5, 0.5) has saturation 0.5 in encoded values, but
        // its linear form, with 0.5 becoming about 0.214, would give about 0.79.
        return imaging::srgbDecoded(std::move(b).build(0, 0));
    };
    struct Case {
        const char* label;
        Image image;
        double saturation;
        double contrast;
    } cases[] = {
        {"grey", picture(64, 64, [](int, int) { return Color{0.5f, 0.5f, 0.5f, 1}; }), 0, 0},
        {"pure red", picture(64, 64, [](int, int) { return Color{1, 0, 0, 1}; }), 1, 0},
        {"black top, white bottom", picture(64, 64, [](int, int r) {
             // Half the rows are 0 and half are 1, so the mean luma is 0.5 and each pixel lies 0.5
             // from it, which makes the spread 0.5.
             const float v = r < 32 ? 0.0f : 1.0f;
             return Color{v, v, v, 1};
         }),
         0, 0.5},
        {"smaller than 32 is stretched", picture(4, 4, [](int, int) { return Color{1, 0.5f, 0.5f, 1}; }), 0.5,
         0},
        {"nothing to draw", Image(), 0.3, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The pair comes back as saturation, then contrast. An empty image yields 0.3 and 0.2, the
        // same values plain() uses, so it triggers no colour or contrast rule.
        const auto [saturation, contrast] = SceneAnalyzer::colorStats(c.image);
        EXPECT_NEAR(saturation, c.saturation, 0.01);
        EXPECT_NEAR(contrast, c.contrast, 0.01);
    }
}

}  // namespace
}  // namespace quorvel
