#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/UneditedRecipe.hpp"
#include "intelligence/SmartImport.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

namespace SI = SmartImport;

TripContext trip(std::string name, std::string notes = "") {
    return {Uuid::random(), std::move(name), std::move(notes), Date(760000000)};
}

TEST(SmartImport, SplitsTextIntoLowerCaseWordsAndNumbers) {
    struct Row {
        const char* text;
        std::vector<std::string> tokens;
    };
    for (const Row& row : {Row{"Sunset/Beach!", {"sunset", "beach"}}, Row{"golden-hour walk", {"golden", "hour", "walk"}},
                           Row{"Tokyo2024 / Café", {"tokyo2024", "café"}}, Row{"ÎLE DE RÉ", {"île", "de", "ré"}},
                           Row{"東京の雨, 2 días", {"東京の雨", "2", "días"}}, Row{" \n-- ", {}}, Row{"", {}}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SI::wordTokens(row.text), row.tokens);
    }
    EXPECT_TRUE(SI::matchesKeywords(" golden hour walk ", {"sunset", "golden hour"}));
    EXPECT_FALSE(SI::matchesKeywords(" seaside ", {"sea"}));
}

TEST(SmartImport, KeywordRuleChoosesThePreset) {
    struct Row {
        const char* name;
        const char* notes;
        double brightness;
        bool people;
        const char* preset;
    };
    for (const Row& row : {
             Row{"Sunset/Beach!", "", 0.5, false, "coastal"},
             Row{"Weekend", "golden-hour walk", 0.5, false, "goldenHour"},
             Row{"Seaside", "", 0.5, false, "cinema"},
             Row{"MONO", "", 0.5, false, "mono"},
             Row{"Black and White", "", 0.5, false, "mono"},
             Row{"Black & White", "", 0.5, false, "cinema"},
             Row{"", "", 0.1, false, "night"},
             Row{"", "", 0.1, true, "portrait"},
             Row{"", "", 0.5, false, "cinema"},
             Row{"", "tokyo", 0.1, true, "portrait"},
             Row{"tokyo2024", "", 0.5, false, "cinema"},
             Row{"Tokyo 2024", "", 0.5, false, "tokyoRain"},
             Row{"Café Montmartre", "", 0.5, false, "cinema"},
             Row{"Île de Ré", "sea, wind", 0.5, false, "coastal"},
             Row{"東京", "雨", 0.5, false, "cinema"},
         }) {
        SCOPED_TRACE(std::string(row.name) + " | " + row.notes);
        EXPECT_EQ(SI::fallbackPresetID(trip(row.name, row.notes), row.people, row.brightness), row.preset);
    }
}

// A preset of our own, so the starting highlights are known.
ProfessionalPreset testPreset(double highlights) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.look = PhotoLook::cover;
    if (highlights != 0) {
        LookAdjustments adjustments;
        adjustments.highlights = highlights;
        recipe.adjustments = adjustments;
    }
    return {"test", "Test", "", recipe};
}

TEST(SmartImport, CorrectsExposureAndHighlights) {
    struct Row {
        const char* label;
        bool model;
        double offsetOrBrightness;
        double pull;
        double clipped;
        double startHighlights;  // the test preset's; the keyword rule's preset has its own
        double exposure;
        double highlights;  // for the keyword rule: the change from its preset's highlights
    };
    for (const Row& row : {
             Row{"fallback at mid-grey", false, 0.42, 0, 0, 0, 0, 0},
             Row{"fallback dark", false, 0.10, 0, 0, 0, 0.176, 0},
             Row{"fallback bright", false, 0.9, 0, 0, 0, -0.264, 0},
             Row{"fallback clipping", false, 0.2, 0, 0.05, 0, -0.1, -10},
             Row{"model offset clamped", true, 0.8, 0, 0, 0, 0.35, 0},
             Row{"model offset clipping", true, -0.05, 0, 0.04, 0, -0.1, -10},
             Row{"model offset below the clip cap", true, -0.2, 0, 0.04, 0, -0.2, -10},
             Row{"positive pull", true, 0, 12, 0, -5, 0, -5},
             Row{"pull limited", true, 0, -45, 0, 0, 0, -30},
             Row{"pull to the floor", true, 0, -20, 0, -40, 0, -50},
             Row{"pull and clipping", true, 0, -45, 0.04, 0, -0.1, -40},
         }) {
        SCOPED_TRACE(row.label);
        const SI::VisionStats vision;
        SmartImportResult result;
        if (row.model) {
            const OnDeviceIntelligence::SmartImportChoice choice{"test", row.offsetOrBrightness, row.pull, "Because.", false};
            result = SI::resultFromChoice(testPreset(row.startHighlights), choice, uneditedLookRecipe(), vision,
                                          {0.5, 0.2, row.clipped});
        } else {
            result = SI::fallbackResult(trip(""), uneditedLookRecipe(), vision, {row.offsetOrBrightness, 0.2, row.clipped});
        }
        EXPECT_NEAR(result.recipe.exposure, row.exposure, 1e-12);
        const double presetHighlights =
            ProfessionalPreset::preset(result.presetID)
                ? ProfessionalPreset::preset(result.presetID)->recipe.resolvedAdjustments().highlights
                : 0;
        EXPECT_DOUBLE_EQ(result.recipe.resolvedAdjustments().highlights,
                         row.model ? row.highlights : std::max(presetHighlights + row.highlights, -50.0));
    }
}

TEST(SmartImport, PeopleMaskWarningAndSummary) {
    UserMask existing;
    existing.kind = UserMaskKind::people;
    existing.exposure = 1;
    LookRecipe withMask = uneditedLookRecipe();
    withMask.adjustments = LookAdjustments{};
    withMask.adjustments->masks = std::vector<UserMask>{existing};
    const OnDeviceIntelligence::SmartImportChoice choice{"test", 0, 0, "Soft light.", true};

    struct Row {
        const char* label;
        LookRecipe recipe;
        SI::VisionStats vision;
        double brightness;
        const char* summary;
        std::size_t masks;
        double maskExposure;
    };
    for (const Row& row : {
             Row{"dark photo with people", uneditedLookRecipe(), {true, std::nullopt}, 0.2,
                 "Test (On-device visual AI): Soft light. People detected; an editable people mask was added.", 1, 0.18},
             Row{"bright photo with people", uneditedLookRecipe(), {true, std::nullopt}, 0.5,
                 "Test (On-device visual AI): Soft light. People detected; an editable people mask was added.", 1, 0.08},
             Row{"mask already there", withMask, {true, std::nullopt}, 0.2,
                 "Test (On-device visual AI): Soft light. People detected; the existing people mask was kept.", 1, 1},
             Row{"warning", uneditedLookRecipe(), {false, "person segmentation failed"}, 0.5,
                 "Test (On-device visual AI): Soft light. Detection warning: person segmentation failed.", 0, 0},
             Row{"nothing to add", uneditedLookRecipe(), {}, 0.5, "Test (On-device visual AI): Soft light.", 0, 0},
         }) {
        SCOPED_TRACE(row.label);
        const SmartImportResult result =
            SI::resultFromChoice(testPreset(0), choice, row.recipe, row.vision, {row.brightness, 0.2, 0});
        EXPECT_EQ(result.summary, row.summary);
        EXPECT_EQ(result.presetID, "test");
        EXPECT_EQ(result.hasPeople, row.vision.people);
        const auto& masks = result.recipe.resolvedAdjustments().masks;
        EXPECT_EQ(masks ? masks->size() : 0u, row.masks);
        if (row.masks == 1) {
            EXPECT_EQ(masks->front().kind, UserMaskKind::people);
            EXPECT_EQ(masks->front().exposure, row.maskExposure);
            if (row.maskExposure != 1) {
                EXPECT_EQ(masks->front().clarity, -8);
            }
        } else {
            EXPECT_FALSE(result.recipe.adjustments) << "neutral adjustments are stored as none";
        }
    }

    const SmartImportResult fallback =
        SI::fallbackResult(trip("Beach"), uneditedLookRecipe(), {true, "face detection failed"}, {0.5, 0.3, 0});
    EXPECT_EQ(fallback.summary,
              "Coastal: trip keywords and image brightness, contrast and highlights. People detected; an editable "
              "people mask was added. Detection warning: face detection failed.");
}

TEST(SmartImport, TonalStatisticsOfTheThumbnail) {
    // Left half black, right half white, 8 x 4.
    LanguageModelImage image{std::vector<std::uint8_t>(8 * 4 * 4, 255), 8, 4};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) image.rgba[static_cast<std::size_t>((y * 8 + x) * 4 + c)] = 0;
    const SI::TonalStats stats = SI::tonalStats(image);
    EXPECT_DOUBLE_EQ(stats.brightness, 0.5);
    EXPECT_NEAR(stats.contrast, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(stats.clipped, 0.5);

    for (const LanguageModelImage& bad : {LanguageModelImage{}, LanguageModelImage{{1, 2, 3}, 1, 1}}) {
        EXPECT_THROW(SI::tonalStats(bad), SI::AnalysisError);
    }
}

TEST(TripContext, JsonHasFourRequiredKeys) {
    const TripContext original = trip("Lisbon", "Tiles and trams");
    const auto encoded = original.toJson();
    EXPECT_EQ(encoded.dump(), "{\"id\":\"" + original.id.text() +
                                  "\",\"name\":\"Lisbon\",\"description\":\"Tiles and trams\",\"createdAt\":760000000.0}");
    EXPECT_EQ(TripContext::fromJson(nlohmann::json::parse(encoded.dump())), original);
    for (const char* key : {"id", "name", "description", "createdAt"}) {
        SCOPED_TRACE(key);
        nlohmann::json damaged = nlohmann::json::parse(encoded.dump());
        damaged.erase(key);
        EXPECT_THROW(TripContext::fromJson(damaged), JsonDecodingError);
    }
}

}  // namespace
}  // namespace quorvel
