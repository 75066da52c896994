/*
 * Follows a typed look request through to a new recipe: the texts and JSON schema sent to the
 * model, the scaling of the preview, the mapping of the answer onto the current recipe, and the
 * failures on the way. The pieces are first tested alone, then together through suggestLook with a
 * ScriptedLanguageModel that returns queued answers and keeps the requests it received. Answers
 * and recipes are built by helpers that give a complete valid value, and a test row changes just
 * the part it is about. An expected result is usually compared whole, so an unintended change to
 * another field fails too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/UneditedRecipe.hpp"
#include "intelligence/OnDeviceIntelligence.hpp"
#include "platform/llm/ScriptedLanguageModel.hpp"

namespace quorvel {
namespace {

namespace ODI = OnDeviceIntelligence;
using A = LanguageModelAvailability;
// Stands for "no number given" in an answer, because the mapping ignores values that are not
// finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares the whole text, so film order, wording, ranges and line breaks all count. Adding a film
// or changing a description or a range means changing this text as well.
TEST(OnDeviceIntelligence, InstructionsListTheFilmsAndRanges) {
    const std::string expected =
        "You are the on-device photo editor inside Quorvel, a non-destructive RAW photo developing app. Translate the "
        "photographer's request into target film and slider values. Return complete target values (not deltas), "
        "keeping unrelated sliders near their current values. Prefer believable skin tones, controlled highlights, and "
        "tasteful film character unless a bold look is requested.\n"
        "\n"
        "Allowed films (use exact rawValue):\n"
        "- natural: Natural. No look · the photo as captured\n"
        "- cover: Cover. Magazine cover · luminous skin, glossy\n"
        "- linen: Linen. Soft portrait film · warm, pastel, gentle\n"
        "- honey: Honey. Holiday film · golden yellows, rich reds\n"
        "- kiosk: Kiosk. Drugstore film · green shadows, deep reds\n"
        "- streetchrome: Street Chrome. Chrome · muted colour, firm shadows\n"
        "- postcard: Postcard. Vacation · blue skies, lush colour, sun\n"
        "- blockbuster: Blockbuster. Film poster · teal and gold, true blacks\n"
        "- afterhours: Afterhours. Night film · cool city, glowing lamps\n"
        "- instant: Instant. Instant print · cream highlights, teal shadows\n"
        "- monograph: Monograph. Press film · hard, grainy black and white\n"
        "- mint: Mint. Cool pastel film · mint greens, pale skies\n"
        "- silvermono: Silver Mono. Smooth, fine-grain black and white\n"
        "- portrait: Portrait. Editorial portrait · warm skin, calm background\n"
        "- hdr: HDR. Open shadows · held highlights · crisp detail\n"
        "- billboard: Billboard. Advertising · electric colour, crisp\n"
        "- neon: Neon. Night city · magenta and cyan\n"
        "- prestige: Prestige. Prestige drama · muted green-gold\n"
        "- atlas: Atlas. Documentary · dense, rich colour\n"
        "- riviera: Riviera. Vintage travel · sun-faded warmth\n"
        "- studiogrey: Studio Grey. Calmer background · soft key light\n"
        "- lowkey: Low Key. Darker background · single side light\n"
        "- highkey: High Key. Brighter background · bright, even light\n"
        "- corvane: Corvane. Darker background · dramatic side light\n"
        "\n"
        "Ranges:\n"
        "- strength: 0...100\n"
        "- exposure: -2.0...2.0 EV\n"
        "- contrast, highlights, shadows, whites, blacks, temperature, tint, vibrance, saturation, clarity, vignette: "
        "-100...100\n"
        "- grain, halation, bloom: 0...100";
    EXPECT_EQ(ODI::instructions(), expected);
}

// Covers the line for an unedited recipe, where sliders without adjustments are written as 0, and
// then one with values chosen to show the rounding.
TEST(OnDeviceIntelligence, PromptStatesTheRequestAndTheCurrentRecipe) {
    EXPECT_EQ(ODI::promptText("make it warm", uneditedLookRecipe()),
              "Photographer request: make it warm\n"
              "Current recipe: film=natural, strength=0, exposure=0.00, contrast=0, highlights=0, shadows=0, whites=0, "
              "blacks=0, temperature=0, tint=0, vibrance=0, saturation=0, clarity=0, vignette=0, grain=0, halation=0, "
              "bloom=0");

    // Strength is held as a fraction and written as a percentage, so 0.655 becomes 66. Exposure
    // keeps two decimals, so -0.346 becomes -0.35. The other sliders are whole numbers with halves
    // rounded away from zero: -12.5 gives -13, 12.5 gives 13 and 30.5 gives 31, while 7.4 gives 7.
    LookRecipe edited = uneditedLookRecipe();
    edited.look = PhotoLook::kiosk;
    edited.strength = 0.655;
    edited.exposure = -0.346;
    LookAdjustments adjustments;
    adjustments.contrast = -12.5;
    adjustments.vignette = 12.5;
    adjustments.grain = 7.4;
    adjustments.halation = 30.5;
    edited.adjustments = adjustments;
    // Bloom is the look's own at this strength, since the adjustments leave it unset.
    const long bloom = std::lround(filmTexture(PhotoLook::kiosk, 0.655).bloom);
    EXPECT_EQ(ODI::currentRecipeLine(edited),
              "film=kiosk, strength=66, exposure=-0.35, contrast=-13, highlights=0, shadows=0, whites=0, blacks=0, "
              "temperature=0, tint=0, vibrance=0, saturation=0, clarity=0, vignette=13, grain=7, halation=31, bloom=" +
                  std::to_string(bloom));
}

TEST(OnDeviceIntelligence, SchemaListsTheEighteenPropertiesInOrderAllRequired) {
    // ordered_json keeps the properties as they were written. The plain json type sorts its keys,
    // which would hide a wrong order.
    const auto schema = nlohmann::ordered_json::parse(ODI::answerSchema());
    const std::vector<std::string> names{"film",     "strength",    "exposure", "contrast",   "highlights", "shadows",
                                         "whites",   "blacks",      "temperature", "tint",    "vibrance",   "saturation",
                                         "clarity",  "vignette",    "grain",    "halation",   "bloom",      "explanation"};
    EXPECT_EQ(schema["type"], "object");
    EXPECT_EQ(schema["additionalProperties"], false);
    std::vector<std::string> listed;
    // Collects the names in document order and checks the types on the way: film and explanation
    // are text, the rest are numbers.
    for (const auto& [name, property] : schema["properties"].items()) {
        listed.push_back(name);
        EXPECT_EQ(property["type"], name == "film" || name == "explanation" ? "string" : "number") << name;
    }
    EXPECT_EQ(listed, names);
    EXPECT_EQ(schema["required"].get<std::vector<std::string>>(), names);
    EXPECT_EQ(schema["properties"]["temperature"]["description"], "Temperature from -100 (cooler) to 100 (warmer)");
}

// An answer that changes nothing: no film, no usable number.
ODI::EditParameters emptyAnswer() {
    ODI::EditParameters a;
    // A number field left out of this list would keep its default, which the mapping could take
    // for a real answer, and then the rows would no longer test one field at a time.
    for (double* v : {&a.strength, &a.exposure, &a.contrast, &a.highlights, &a.shadows, &a.whites, &a.blacks,
                      &a.temperature, &a.tint, &a.vibrance, &a.saturation, &a.clarity, &a.vignette, &a.grain,
                      &a.halation, &a.bloom})
        *v = kNaN;
    return a;
}

// A recipe with distinctive values both in fields an answer can change and in fields it cannot,
// such as the crop, the flash and the heal spots. Comparing whole recipes then shows that the
// latter survive the mapping. Halation is left unset here for the row that sets it.
LookRecipe mappingBase() {
    LookRecipe base = uneditedLookRecipe();
    base.look = PhotoLook::cover;
    base.strength = 0.5;
    base.exposure = 0.3;
    base.aspect = FrameAspect::square;
    base.flash = FlashMode::fill;
    base.gel = FlashGel::teal;
    base.aperture = 2.8;
    base.crop = CropBox{0.1, 0.1, 0.8, 0.8, 3, 1};
    base.healSpots = {HealSpot{0.5, 0.5, 0.05, 0.1, 0.1}};
    LookAdjustments adjustments;
    adjustments.contrast = 10;
    adjustments.temperature = 20;
    adjustments.grain = 5;
    adjustments.bloom = 40;
    base.adjustments = adjustments;
    return base;
}

// A row starts from an answer that changes nothing, fills in the fields it is about, and describes
// the result as changes to the base. Fields it does not mention must come back exactly as they
// were.
TEST(OnDeviceIntelligence, MapsAnAnswerOntoTheRecipe) {
    struct Row {
        const char* label;
        std::function<void(ODI::EditParameters&)> answer;
        std::function<void(LookRecipe&)> expected;  // applied to the base
        // Rows use mappingBase unless they supply their own starting recipe.
        std::function<LookRecipe()> base = mappingBase;
    };
    // The written return type makes this a reference into the recipe; with a deduced type it would
    // return a copy and the expected edits would be lost. It needs a recipe whose adjustments are
    // set, as they are in mappingBase.
    const auto adjust = [](LookRecipe& r) -> LookAdjustments& { return *r.adjustments; };
    // Strength is accepted in two scales. Up to 1 it is a fraction, so 0.8 and 1 stay as they are;
    // above 1 it is a percentage, so 80 gives 0.8 and 1.5 gives 0.015. The result is then held
    // within 0 to 1: 150 gives 1 and -5 gives 0. The other sliders are cut to their range in the
    // same way, while an infinite value is ignored and not cut, so the base value stays.
    const std::vector<Row> rows{
        {"nothing usable", [](auto&) {}, [](auto&) {}},
        {"film trimmed, any case", [](auto& a) { a.film = " Kiosk\n"; }, [](auto& r) { r.look = PhotoLook::kiosk; }},
        {"auto is not allowed", [](auto& a) { a.film = "auto"; }, [](auto&) {}},
        {"unknown film", [](auto& a) { a.film = "vivid"; }, [](auto&) {}},
        {"strength 80", [](auto& a) { a.strength = 80; }, [](auto& r) { r.strength = 0.8; }},
        {"strength 0.8", [](auto& a) { a.strength = 0.8; }, [](auto& r) { r.strength = 0.8; }},
        {"strength 1", [](auto& a) { a.strength = 1; }, [](auto& r) { r.strength = 1.0; }},
        {"strength 1.5", [](auto& a) { a.strength = 1.5; }, [](auto& r) { r.strength = 0.015; }},
        {"strength 150", [](auto& a) { a.strength = 150; }, [](auto& r) { r.strength = 1.0; }},
        {"strength -5", [](auto& a) { a.strength = -5; }, [](auto& r) { r.strength = 0; }},
        {"strength infinite", [](auto& a) { a.strength = kInf; }, [](auto&) {}},
        {"natural keeps its strength",
         [](auto& a) {
             // The film changes, but the strength of 80 sent with it is dropped and the base's 0.5
             // stays.
             a.film = "natural";
             a.strength = 80;
         },
         [](auto& r) { r.look = PhotoLook::natural; }},
        {"exposure 3.1", [](auto& a) { a.exposure = 3.1; }, [](auto& r) { r.exposure = 2.0; }},
        {"exposure -2.5", [](auto& a) { a.exposure = -2.5; }, [](auto& r) { r.exposure = -2.0; }},
        {"exposure -infinity", [](auto& a) { a.exposure = -kInf; }, [](auto&) {}},
        {"contrast 250", [](auto& a) { a.contrast = 250; }, [=](auto& r) { adjust(r).contrast = 100; }},
        {"tint -300", [](auto& a) { a.tint = -300; }, [=](auto& r) { adjust(r).tint = -100; }},
        {"grain -10", [](auto& a) { a.grain = -10; }, [=](auto& r) { adjust(r).grain = 0; }},
        {"halation 0 is set where absent", [](auto& a) { a.halation = 0; }, [=](auto& r) { adjust(r).halation = 0.0; }},
        {"bloom 400", [](auto& a) { a.bloom = 400; }, [=](auto& r) { adjust(r).bloom = 100.0; }},
        {"all neutral: no adjustments",
         [](auto& a) {
             // These are the adjustments the base still sets once its bloom is removed. With all
             // of them at 0 nothing is left to adjust, and the mapping must clear the adjustments
             // as a whole instead of keeping a set of zeros.
             a.contrast = 0;
             a.temperature = 0;
             a.grain = 0;
         },
         [](auto& r) { r.adjustments.reset(); },
         [] {
             // The base's bloom of 40 would survive an answer that does not mention it, and the
             // adjustments would then not be neutral.
             LookRecipe base = mappingBase();
             base.adjustments->bloom.reset();
             return base;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ODI::EditParameters answer = emptyAnswer();
        row.answer(answer);
        LookRecipe expected = row.base();
        row.expected(expected);
        // row.base() builds a new recipe at each call, so the input and the expected value share
        // nothing.
        EXPECT_EQ(ODI::recipe(answer, row.base()), expected);
    }
}

// Four bytes per pixel, all with the same value, alpha included. Averaging equal bytes gives that
// value again, so a scaled solid image must equal a solid image of the smaller size. The sizes are
// widened before multiplying so that the product is not computed in int.
LanguageModelImage solid(int width, int height, std::uint8_t value = 200) {
    return {std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, value),
            width, height};
}

TEST(OnDeviceIntelligence, ScalesAnImageToItsMaximumSide) {
    struct Row {
        const char* label;
        LanguageModelImage image;
        double maximum;
        int width;
        int height;
    };
    // 12 bytes where 100 x 100 pixels need 40000. Such an image must come back untouched, because
    // scaling it would read past the end of the buffer.
    const LanguageModelImage mismatched{std::vector<std::uint8_t>(12, 9), 100, 100};
    // The longer side is brought down to the maximum and the other follows in proportion: 1024 x
    // 768 at 512 is halved to 512 x 384. A side does not drop below one pixel, so 5000 x 1 gives
    // 512 x 1 although the height works out at about 0.1. For 3 x 9 at 2.5 the sides come to 0.83
    // and 2.5, which round to 1 and 3. A maximum of 0 leaves the size alone.
    for (const Row& row : {Row{"fits", solid(300, 200), 512, 300, 200}, Row{"exactly fits", solid(512, 100), 512, 512, 100},
                           Row{"landscape", solid(1024, 768), 512, 512, 384}, Row{"one row", solid(5000, 1), 512, 512, 1},
                           Row{"portrait, halves round up", solid(3, 9), 2.5, 1, 3},
                           Row{"maximum 0", solid(1024, 768), 0, 1024, 768}, Row{"buffer too short", mismatched, 10, 100, 100}}) {
        SCOPED_TRACE(row.label);
        const LanguageModelImage scaled = ODI::scaledImage(row.image, row.maximum);
        EXPECT_EQ(scaled.width, row.width);
        EXPECT_EQ(scaled.height, row.height);
        // An image whose size does not change must also keep its exact bytes. This branch covers
        // the short buffer as well, which no solid image could match.
        if (row.width == row.image.width && row.height == row.image.height) {
            EXPECT_EQ(scaled, row.image);
        } else {
            EXPECT_EQ(scaled, solid(row.width, row.height));
        }
    }
}

TEST(OnDeviceIntelligence, ScalingAveragesTheAreaEachPixelCovers) {
    // 4 x 1: two opaque red pixels, then a transparent one and a half-covered white one.
    const LanguageModelImage image{{200, 0, 0, 255, 100, 0, 0, 255, 0, 0, 0, 0, 128, 128, 128, 128}, 4, 1};
    // Each new pixel averages two old ones. The reds give (200 + 100) / 2 = 150 at full alpha; the
    // transparent and the half-covered pixel give (0 + 128) / 2 = 64 in all four channels. The
    // colours are already multiplied by alpha, so a plain mean is right and the transparent pixel
    // does not darken the white.
    const LanguageModelImage halved = ODI::scaledImage(image, 2);
    EXPECT_EQ(halved, (LanguageModelImage{{150, 0, 0, 255, 64, 64, 64, 64}, 2, 1}));
}

// A complete answer with all eighteen properties that suggestLook accepts as it stands. The
// callback can then break or replace one part, so a failure points to that part. The explanation
// has spaces and a line break around it to show that they are trimmed.
std::string answerJSON(const std::function<void(nlohmann::json&)>& change = {}) {
    nlohmann::json answer = {{"film", "kiosk"}, {"strength", 80},   {"exposure", 0.5},  {"contrast", 10},
                             {"highlights", 0}, {"shadows", 0},     {"whites", 0},      {"blacks", 0},
                             {"temperature", 15}, {"tint", 0},      {"vibrance", 0},    {"saturation", 0},
                             {"clarity", 0},    {"vignette", 0},    {"grain", 0},       {"halation", 0},
                             {"bloom", 0},      {"explanation", "  Warmer, with kiosk film.\n"}};
    // Calling an empty std::function throws, and the default argument is an empty one.
    if (change) change(answer);
    return answer.dump();
}

// Returns the message of the expected exception type. Another type is not caught here and fails
// the test, so a caller checks the type along with the text.
template <class E>
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& error) {
        return error.what();
    }
    // Differs from the messages the tests expect, so a call that succeeds by mistake shows up as a
    // mismatch.
    return "no failure";
}

TEST(OnDeviceIntelligence, BlankRequestFailsBeforeReadingTheAvailability) {
    ScriptedLanguageModel model;
    // The request mixes ASCII whitespace with U+3000, the ideographic space, so trimming by ASCII
    // rules alone would let it through as text.
    EXPECT_EQ(failureOf<ODI::Error>([&] { ODI::suggestLook(model, " \n\t\u3000", uneditedLookRecipe(), std::nullopt); }),
              "Describe the look you want before applying an edit.");
    // A count of zero proves the order of the checks: the request is judged before the model is
    // consulted at all.
    EXPECT_EQ(model.availabilityReads(), 0u);
    EXPECT_TRUE(model.requests().empty());
}

TEST(OnDeviceIntelligence, UnavailableModelFailsWithItsReason) {
    struct Row {
        A availability;
        const char* description;
    };
    for (const Row& row :
         {Row{A::deviceNotEligible, "The on-device language model is not supported on this device."},
          Row{A::notEnabled, "Turn on the on-device language model in Settings to use on-device look editing."},
          Row{A::modelNotReady, "The on-device language model is still being prepared. Try again shortly."},
          Row{A::unavailable, "The on-device language model is currently unavailable."}}) {
        SCOPED_TRACE(row.description);
        ScriptedLanguageModel model(row.availability);
        // With a good answer waiting, a suggestLook that skipped the availability check would
        // succeed and reach the ADD_FAILURE below.
        model.queueAnswer(answerJSON());
        // Caught here and not through failureOf because the error value is compared as well as its
        // text, which ties it to the availability that caused it.
        try {
            ODI::suggestLook(model, "warm", uneditedLookRecipe(), std::nullopt);
            ADD_FAILURE() << "suggested";
        } catch (const ODI::Error& error) {
            EXPECT_EQ(error, ODI::Error::unavailable(row.availability));
            EXPECT_STREQ(error.what(), row.description);
        }
        EXPECT_TRUE(model.requests().empty());
    }
}

// Runs the same request with a model that reads images and one that does not. Both must yield the
// same recipe; the difference lies in the attached image and in usedVisualModel.
TEST(OnDeviceIntelligence, SendsThePreviewOnlyWhenTheModelReadsImages) {
    const LanguageModelImage preview = solid(1024, 512);
    for (const bool images : {false, true}) {
        SCOPED_TRACE(images ? "reads images" : "text only");
        ScriptedLanguageModel model(A::available, images);
        model.queueAnswer(answerJSON());
        // The spaces and line break around the request must be gone from the prompt, which is
        // compared below with the text for "warm film".
        const auto suggestion = ODI::suggestLook(model, "  warm film\n", uneditedLookRecipe(), preview);
        EXPECT_EQ(suggestion.usedVisualModel, images);
        EXPECT_EQ(suggestion.explanation, "Warmer, with kiosk film.");
        EXPECT_EQ(suggestion.recipe.look, PhotoLook::kiosk);
        EXPECT_EQ(suggestion.recipe.strength, 0.8);

        // One suggestion must cost exactly one request, and its texts must be those the public
        // functions return.
        const auto requests = model.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].instructions, ODI::instructions());
        EXPECT_EQ(requests[0].answerSchema, ODI::answerSchema());
        EXPECT_EQ(requests[0].prompt.text, ODI::promptText("warm film", uneditedLookRecipe()));
        if (images) {
            // The 1024 x 512 preview is sent at half size, with its longer side at 512.
            EXPECT_EQ(requests[0].prompt.image, solid(512, 256));
        } else {
            EXPECT_FALSE(requests[0].prompt.image);
        }
    }
}

// A malformed answer must raise LanguageModelError, not the ODI::Error used for a blank request or
// an unavailable model. A missing, null or wrongly typed property rejects the whole answer; no
// part of it is applied.
TEST(OnDeviceIntelligence, AnswersOutsideTheSchemaFailAndBlankExplanationsAreReplaced) {
    struct Row {
        const char* label;
        std::string answer;
        const char* failure;  // nullptr: succeeds
    };
    const char* unexpected = "The on-device language model answered in an unexpected form.";
    // The last two rows must succeed. An extra property is tolerated although the schema forbids
    // it, and an explanation of nothing but whitespace is replaced by the default one.
    const std::vector<Row> rows{
        {"missing property", answerJSON([](auto& a) { a.erase("bloom"); }), unexpected},
        {"number as text", answerJSON([](auto& a) { a["strength"] = "80"; }), unexpected},
        {"film as number", answerJSON([](auto& a) { a["film"] = 3; }), unexpected},
        {"null", answerJSON([](auto& a) { a["exposure"] = nullptr; }), unexpected},
        {"not an object", "[1, 2]", unexpected},
        {"not JSON", "Sure! Here is a warm look.", unexpected},
        {"extra property ignored", answerJSON([](auto& a) { a["mood"] = "calm"; }), nullptr},
        {"blank explanation", answerJSON([](auto& a) { a["explanation"] = " \n "; }), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ScriptedLanguageModel model;
        model.queueAnswer(row.answer);
        if (row.failure) {
            EXPECT_EQ(failureOf<LanguageModelError>(
                          [&] { ODI::suggestLook(model, "warm", uneditedLookRecipe(), std::nullopt); }),
                      row.failure);
        } else {
            const auto suggestion = ODI::suggestLook(model, "warm", uneditedLookRecipe(), std::nullopt);
            EXPECT_FALSE(suggestion.explanation.empty());
            // Wrapped in std::string to compare the text, since == on two char pointers would
            // compare addresses.
            if (std::string(row.label) == "blank explanation") {
                EXPECT_EQ(suggestion.explanation, ODI::kDefaultExplanation);
            }
        }
    }

    // A failure raised by the model itself keeps its own message and is not turned into the
    // "unexpected form" error.
    ScriptedLanguageModel failing;
    failing.queueFailure("The model ran out of memory.");
    EXPECT_EQ(failureOf<LanguageModelError>(
                  [&] { ODI::suggestLook(failing, "warm", uneditedLookRecipe(), std::nullopt); }),
              "The model ran out of memory.");
}

}  // namespace
}  // namespace quorvel
