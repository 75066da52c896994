/*
 * Pins down the JSON form of two records that each wrap a LookRecipe. The tests send a value out
 * through toJson or encoded, read it back through decode or fromJson and compare the two. They
 * then remove or spoil keys, since both records refuse input with a missing key, where a bare
 * recipe fills many gaps with defaults.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "model/RAWHandoffRecipe.hpp"
#include "model/SmartImportResult.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

using nlohmann::json;

// Holds just the three keys a recipe cannot do without, so a record that embeds it also shows the
// defaults, such as version 3.
constexpr const char* kRecipe = R"({"look":"honey","strength":0.8,"exposure":0.25})";

TEST(RAWHandoffRecipeTest, MillisecondsRoundTripExactly) {
    RAWHandoffRecipe h;
    h.recipe.look = PhotoLook::kiosk;
    h.modifiedAt = 1714564800123.0;
    h.sourceDeviceName = std::string(RAWHandoffRecipe::macDeviceName);

    const auto j = h.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The comparison covers order as well as presence. These keys are not alphabetical, so toJson
    // has to return an object that keeps insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"recipe", "modifiedAt", "sourceDeviceName"}));
    EXPECT_EQ(RAWHandoffRecipe::decode(h.encoded()), h);
    // modifiedAt counts milliseconds while Date takes seconds: 1714564800123 / 1000 =
    // 1714564800.123, with the fraction kept.
    EXPECT_EQ(h.modifiedDate(), Date::fromSecondsSince1970(1714564800.123));

    const auto phone = RAWHandoffRecipe::decode(std::string(R"({"recipe":)") + kRecipe +
                                                R"(,"modifiedAt":1714564800000,"sourceDeviceName":"iPhone"})");
    EXPECT_EQ(phone.modifiedDate().iso8601(), "2024-05-01T12:00:00Z");
    EXPECT_EQ(phone.recipe.look, PhotoLook::honey);
    EXPECT_EQ(phone.recipe.version, 3);
}

TEST(RAWHandoffRecipeTest, EveryKeyIsRequired) {
    const std::string recipe = kRecipe;
    const std::string bad[] = {
        R"({"modifiedAt":1,"sourceDeviceName":"iPhone"})",
        R"({"recipe":)" + recipe + R"(,"sourceDeviceName":"iPhone"})",
        R"({"recipe":)" + recipe + R"(,"modifiedAt":"yesterday","sourceDeviceName":"iPhone"})",
        R"({"recipe":)" + recipe + R"(,"modifiedAt":1})",
        R"({"recipe":{"look":"honey"},"modifiedAt":1,"sourceDeviceName":"iPhone"})",
        "[]",
    };
    // The fifth text has all three outer keys, but its recipe lacks strength and exposure, so a
    // failure inside the recipe fails the whole record.
    for (const auto& text : bad) EXPECT_THROW(RAWHandoffRecipe::decode(text), JsonDecodingError) << text;

    RAWHandoffRecipe h;
    h.modifiedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(h.toJson(), JsonEncodingError);
}

TEST(SmartImportResultTest, AllFourKeysWrittenAndRequired) {
    SmartImportResult r;
    r.recipe.look = PhotoLook::postcard;
    r.presetID = "coastal-light";
    r.summary = "Beach at noon";
    r.hasPeople = true;
    const auto text = r.toJson().dump();
    // Comparing the tail up to the closing brace fixes the order of these three keys and shows
    // that nothing follows hasPeople.
    EXPECT_EQ(text.substr(text.find("\"presetID\"")), R"("presetID":"coastal-light","summary":"Beach at noon","hasPeople":true})");
    EXPECT_EQ(SmartImportResult::fromJson(json::parse(text)), r);

    SmartImportResult quiet;
    EXPECT_EQ(SmartImportResult::fromJson(json::parse(quiet.toJson().dump())), quiet);  // empty texts, false

    for (const char* key : {"recipe", "presetID", "summary", "hasPeople"}) {
        json j = json::parse(text);
        j.erase(key);
        EXPECT_THROW(SmartImportResult::fromJson(j), JsonDecodingError) << key;
    }
    json wrong = json::parse(text);
    wrong["hasPeople"] = "yes";
    EXPECT_THROW(SmartImportResult::fromJson(wrong), JsonDecodingError);
}

}  // namespace
}  // namespace quorvel
