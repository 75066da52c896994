/*
 * Checks how trip text, photo statistics and a model's answer become a preset, small corrections
 * and a summary. The first tests cover the keyword rule, which needs no model; the next run
 * resultFromChoice and fallbackResult, which build the final recipe from a preset, the photo's
 * statistics and what was detected in it. The last ones follow the model path: prompt and schema
 * go out, a scripted answer comes in, and a validated choice or nothing comes back. Table rows run
 * under SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/UneditedRecipe.hpp"
#include "intelligence/SmartImport.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/llm/ScriptedLanguageModel.hpp"

namespace quorvel {
namespace {

namespace SI = SmartImport;

// The id is new on each call, while the fixed date lets the JSON test spell out createdAt as
// 760000000.0.
TripContext trip(std::string name, std::string notes = "") {
    return {Uuid::random(), std::move(name), std::move(notes), Date(760000000)};
}

TEST(SmartImport, SplitsTextIntoLowerCaseWordsAndNumbers) {
    struct Row {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Digits don't end a word, so "Tokyo2024" is one token, while the hyphen in "golden-hour"
    // does. Letters beyond ASCII are lower-cased too, and Japanese text without spaces stays in
    // one piece.
    for (const Row& row : {Row{"Sunset/Beach!", {"sunset", "beach"}}, Row{"golden-hour walk", {"golden", "hour", "walk"}},
                           Row{"Tokyo2024 / Café", {"tokyo2024", "café"}}, Row{"ÎLE DE RÉ", {"île", "de", "ré"}},
                           Row{"東京の雨, 2 días", {"東京の雨", "2", "días"}}, Row{" \n-- ", {}}, Row{"", {}}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SI::wordTokens(row.text), row.tokens);
    }
    // Both texts carry a space at each end, so a keyword can match as a whole word or phrase:
    // "sea" is not found inside "seaside".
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
    // Precedence matters as much as the words: "Sunset/Beach!" goes to coastal although it also
    // says sunset, and "tokyo" loses to portrait when the photo is dark and has people. Without a
    // keyword, brightness 0.1 gives night, or portrait with people, and 0.5 gives cinema.
    // "tokyo2024" and "Black & White" miss because the keyword has to appear in separate, whole
    // words.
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
        // The call takes people before brightness, the reverse of the row's fields. A bool and a
        // double convert silently, so swapping them would still compile.
        EXPECT_EQ(SI::fallbackPresetID(trip(row.name, row.notes), row.people, row.brightness), row.preset);
    }
}

// A preset of our own, so the starting highlights are known.
ProfessionalPreset testPreset(double highlights) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.look = PhotoLook::cover;
    // With zero the recipe has no adjustments object at all, rather than a neutral one.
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
        // The model's exposure offset when model is true, otherwise the photo's mean brightness,
        // from which the fallback works out an exposure.
        double offsetOrBrightness;
        double pull;
        double clipped;
        double startHighlights;  // the test preset's; the keyword rule's preset has its own
        double exposure;
        double highlights;  // for the keyword rule: the change from its preset's highlights
    };
    // The fallback rows fit 0.55 * (0.42 - brightness): 0.10 gives 0.176 and 0.9 gives -0.264.
    // Clipped highlights hold the exposure to -0.1 or lower, so brightness 0.2, which would give
    // 0.121, ends at -0.1, while a model offset of -0.2 stays as it is.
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
            // Values out of range go in on purpose, as resultFromChoice limits them itself. The
            // pull is kept within -30 to 0, clipping takes off 10 more, and the total stops at
            // -50: a pull of -45 with clipping gives -40, and -20 on a start of -40 gives -50.
            const OnDeviceIntelligence::SmartImportChoice choice{"test", row.offsetOrBrightness, row.pull, "Because.", false};
            result = SI::resultFromChoice(testPreset(row.startHighlights), choice, uneditedLookRecipe(), vision,
                                          {0.5, 0.2, row.clipped});
        } else {
            // An empty name matches no keyword, so brightness picks the preset and it can differ
            // from row to row. That is why these rows state a change in highlights and not a final
            // value.
            result = SI::fallbackResult(trip(""), uneditedLookRecipe(), vision, {row.offsetOrBrightness, 0.2, row.clipped});
        }
        EXPECT_NEAR(result.recipe.exposure, row.exposure, 1e-12);
        const double presetHighlights =
            ProfessionalPreset::preset(result.presetID)
                ? ProfessionalPreset::preset(result.presetID)->recipe.resolvedAdjustments().highlights
                : 0;
        // The floor applies after the preset's own highlights are counted, so a fallback row may
        // move by less than its listed change.
        EXPECT_DOUBLE_EQ(result.recipe.resolvedAdjustments().highlights,
                         row.model ? row.highlights : std::max(presetHighlights + row.highlights, -50.0));
    }
}

TEST(SmartImport, PeopleMaskWarningAndSummary) {
    UserMask existing;
    existing.kind = UserMaskKind::people;
    // An added mask gets 0.18 or 0.08, so finding 1 later shows that the existing mask was left
    // alone.
    existing.exposure = 1;
    LookRecipe withMask = uneditedLookRecipe();
    withMask.adjustments = LookAdjustments{};
    withMask.adjustments->masks = std::vector<UserMask>{existing};
    // The final true says that the image was used, which the summary words as "On-device visual
    // AI". Zero offset and pull leave the mask as the only adjustment that can appear.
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
             // An added mask lifts people more in a dark photo: 0.18 at brightness 0.2 against
             // 0.08 at 0.5. A people mask already in the recipe prevents the addition and changes
             // the summary's sentence.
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
        // Should resolvedAdjustments return by value, binding a reference to its member keeps the
        // whole temporary alive for the checks below.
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

    // People and a warning together fix the order of the sentences: source of the choice, people,
    // then warning.
    const SmartImportResult fallback =
        SI::fallbackResult(trip("Beach"), uneditedLookRecipe(), {true, "face detection failed"}, {0.5, 0.3, 0});
    EXPECT_EQ(fallback.summary,
              "Coastal: trip keywords and image brightness, contrast and highlights. People detected; an editable "
              "people mask was added. Detection warning: face detection failed.");
}

TEST(SmartImport, TonalStatisticsOfTheThumbnail) {
    // Left half black, right half white, 8 x 4.
    LanguageModelImage image{std::vector<std::uint8_t>(8 * 4 * 4, 255), 8, 4};
    // Only the three colour bytes go to zero; alpha stays 255. Pixel (x, y) starts at byte (y * 8
    // + x) * 4, so (3, 1) starts at 44.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) image.rgba[static_cast<std::size_t>((y * 8 + x) * 4 + c)] = 0;
    const SI::TonalStats stats = SI::tonalStats(image);
    // Sixteen of 32 pixels are white, so the mean and the clipped share are both 0.5. Each pixel
    // lies 0.5 from the mean, which gives a standard deviation of 0.5 as well.
    EXPECT_DOUBLE_EQ(stats.brightness, 0.5);
    EXPECT_NEAR(stats.contrast, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(stats.clipped, 0.5);

    // One image has no pixels to average; the other has 3 bytes where 1 x 1 RGBA needs 4.
    for (const LanguageModelImage& bad : {LanguageModelImage{}, LanguageModelImage{{1, 2, 3}, 1, 1}}) {
        EXPECT_THROW(SI::tonalStats(bad), SI::AnalysisError);
    }
}

TEST(TripContext, JsonHasFourRequiredKeys) {
    const TripContext original = trip("Lisbon", "Tiles and trams");
    const auto encoded = original.toJson();
    // Comparing the text also fixes the key order, which is not the alphabetical one a plain
    // nlohmann::json object would write.
    EXPECT_EQ(encoded.dump(), "{\"id\":\"" + original.id.text() +
                                  "\",\"name\":\"Lisbon\",\"description\":\"Tiles and trams\",\"createdAt\":760000000.0}");
    EXPECT_EQ(TripContext::fromJson(nlohmann::json::parse(encoded.dump())), original);
    for (const char* key : {"id", "name", "description", "createdAt"}) {
        SCOPED_TRACE(key);
        // Parsed afresh for each key, so exactly one is absent at a time.
        nlohmann::json damaged = nlohmann::json::parse(encoded.dump());
        damaged.erase(key);
        EXPECT_THROW(TripContext::fromJson(damaged), JsonDecodingError);
    }
}

namespace ODI = OnDeviceIntelligence;

// Preset and summary are escaped as JSON strings, but exposure and pull go in as raw JSON text, so
// a row can send 1e999 or a quoted number.
std::string decision(const std::string& preset, const std::string& exposure, const std::string& pull,
                     const std::string& summary) {
    return "{\"presetID\": " + nlohmann::json(preset).dump() + ", \"exposureOffset\": " + exposure +
           ", \"highlightPull\": " + pull + ", \"summary\": " + nlohmann::json(summary).dump() + "}";
}

TEST(SmartImportChoice, PromptTextsAndSchema) {
    // Shares are rounded to whole percent, not cut off: 0.4249 becomes 42% and 0.005 becomes 1%.
    const std::string prompt = ODI::smartImportPromptText("", "", 0.4249, 0.12, 0.005, false);
    EXPECT_EQ(prompt.substr(0, prompt.find("\n\n")),
              "Trip name: Untitled\nTrip notes: None\n"
              "Scene stats: mean brightness 42%, contrast 12%, clipped highlights 1%, people detected: no.");
    const std::string afterBlank = prompt.substr(prompt.find("\n\n") + 2);
    std::string expected = "Allowed presets (return exact preset ID):";
    for (const ProfessionalPreset& preset : ProfessionalPreset::all())
        expected += "\n- " + preset.id + ": " + preset.name + " \u2014 " + preset.subtitle;
    EXPECT_EQ(afterBlank, expected);
    // The expected list is built from the same presets as the prompt, so one line is also checked
    // as literal text.
    EXPECT_NE(afterBlank.find("\n- cinema: Cinema \u2014 Soft contrast, amber light"), std::string::npos);

    // Only empty texts are replaced; blanks go as they are.
    const std::string blanks = ODI::smartImportPromptText("  ", "Kyoto, 3 days", 0.5, 0, 1, true);
    EXPECT_EQ(blanks.substr(0, blanks.find("\n\nAllowed presets")),
              "Trip name:   \nTrip notes: Kyoto, 3 days\n"
              "Scene stats: mean brightness 50%, contrast 0%, clipped highlights 100%, people detected: yes.");
    EXPECT_EQ(ODI::smartImportInstructions().find('\n'), std::string::npos);

    const auto schema = nlohmann::json::parse(ODI::smartImportAnswerSchema());
    EXPECT_EQ(schema["required"], nlohmann::json({"presetID", "exposureOffset", "highlightPull", "summary"}));
    EXPECT_EQ(schema["properties"]["exposureOffset"]["type"], "number");
    EXPECT_EQ(schema["properties"]["summary"]["type"], "string");
}

TEST(SmartImportChoice, ValidatesTheModelsAnswer) {
    using Choice = ODI::SmartImportChoice;
    struct Row {
        const char* label;
        std::string answer;  // empty: the request fails
        std::optional<Choice> choice;
    };
    // Presets match after trimming and regardless of case, so "Cinema\n" comes back as "cinema".
    // Finite numbers out of range are clamped, 0.8 to 0.35 and -55 to -30, but 1e999 voids the
    // answer. A blank summary is replaced by a sentence naming the preset, while a missing
    // property has no default.
    const std::vector<Row> rows{
        {"plain", decision("cinema", "0.1", "-12", "Warm dusk light."), Choice{"cinema", 0.1, -12, "Warm dusk light.", false}},
        {"case and line break", decision("Cinema\n", "0", "0", "  Fits.\n"), Choice{"cinema", 0, 0, "Fits.", false}},
        {"clamped high", decision("mono", "0.8", "12", "x"), Choice{"mono", 0.35, 0, "x", false}},
        {"clamped low", decision("mono", "-1", "-55", "x"), Choice{"mono", -0.35, -30, "x", false}},
        {"number beyond double", decision("mono", "1e999", "0", "x"), std::nullopt},
        {"blank summary", decision(" cinema ", "0", "0", " \n "),
         Choice{"cinema", 0, 0, "Selected Cinema from trip context and tonal balance.", false}},
        {"unknown preset", decision("nonexistent", "0", "0", "x"), std::nullopt},
        {"empty preset", decision("", "0", "0", "x"), std::nullopt},
        {"number as text", decision("cinema", "\"0.1\"", "0", "x"), std::nullopt},
        {"missing property", R"({"presetID": "cinema", "exposureOffset": 0, "summary": "x"})", std::nullopt},
        {"not an object", R"(["cinema"])", std::nullopt},
        {"not JSON", "cinema", std::nullopt},
        {"request fails", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ScriptedLanguageModel model;
        if (row.answer.empty())
            model.queueFailure("The model stopped.");
        else
            model.queueAnswer(row.answer);
        EXPECT_EQ(ODI::chooseSmartImportPreset(model, "Dusk", "", 0.4, 0.2, 0.01, false, std::nullopt), row.choice);
        // One request even when the answer is unusable: it is not asked for again. The assertion
        // also ends the test before requests()[0] could index an empty list.
        ASSERT_EQ(model.requests().size(), 1u);
        EXPECT_EQ(model.requests()[0].instructions, ODI::smartImportInstructions());
        EXPECT_EQ(model.requests()[0].answerSchema, ODI::smartImportAnswerSchema());
    }
}

TEST(SmartImportChoice, AvailabilityAndPreview) {
    ScriptedLanguageModel unavailable(LanguageModelAvailability::modelNotReady);
    EXPECT_EQ(ODI::chooseSmartImportPreset(unavailable, "", "", 0.5, 0.1, 0, false, std::nullopt), std::nullopt);
    // Nothing was sent, so availability is checked before the request is made.
    EXPECT_TRUE(unavailable.requests().empty());

    LanguageModelImage preview;
    preview.width = 1024;
    preview.height = 256;
    preview.rgba.assign(1024u * 256u * 4u, 200);
    for (const bool images : {false, true}) {
        SCOPED_TRACE(images ? "reads images" : "text only");
        ScriptedLanguageModel model(LanguageModelAvailability::available, images);
        model.queueAnswer(decision("cinema", "0", "0", "x"));
        // Both models are offered the same preview. The one that can't read images still answers
        // from the text, and the choice records that no image was used.
        const auto choice = ODI::chooseSmartImportPreset(model, "", "", 0.5, 0.1, 0, false, preview);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->usedVisualModel, images);
        const auto sent = model.requests().at(0).prompt.image;
        ASSERT_EQ(sent.has_value(), images);
        // The longer side comes down to 512 and the other by the same factor, so 1024 x 256 is
        // halved.
        if (sent) {
            EXPECT_EQ(sent->width, 512);
            EXPECT_EQ(sent->height, 128);
        }
    }
}

}  // namespace
}  // namespace quorvel
