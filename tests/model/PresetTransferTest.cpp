/*
 * Exercises the round trip of user presets through their JSON share file: export, the proposed
 * file name, and import with its refusals. One helper builds presets with or without adjustments,
 * another turns an import into a plain value so that a table of inputs can be checked in one loop.
 * The store takes part twice: its saved bytes serve as one import form, and at the end it receives
 * imported presets. Because import hands out new ids and export drops fractions of a second, the
 * comparison adjusts those two fields first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/LookRecipe.hpp"
#include "model/PresetStore.hpp"
#include "model/PresetTransfer.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {
namespace {

using Kind = PresetTransfer::TransferError::Kind;

UserPreset preset(std::string name, PhotoLook look, double strength, bool withAdjustments) {
    LookRecipe r;
    r.look = look;
    r.strength = strength;
    r.exposure = 0.25;
    if (withAdjustments) {
        r.adjustments = LookAdjustments{};
        r.adjustments->tint = -12;
        r.adjustments->hsl.hue[4] = 30;
    }
    UserPreset p = UserPreset::make(std::move(name), r);
    // The .75 lets the round trip show the fraction being dropped; a whole number would hide it.
    p.createdAt = Date(760000000.75);
    return p;
}

// Gives nullopt when the import succeeds. Another type of exception isn't caught here, so it fails
// the calling test instead of passing for a refusal.
std::optional<Kind> refusal(const std::string& bytes) {
    try {
        PresetTransfer::importPresets(bytes);
        return std::nullopt;
    } catch (const PresetTransfer::TransferError& e) {
        return e.kind();
    }
}

TEST(PresetTransferTest, ExportReadsBackWithNewIdsAndWholeSeconds) {
    const std::vector<UserPreset> presets = {preset("Warm", PhotoLook::honey, 0.8, true),
                                             preset("Plain", PhotoLook::cover, 0.6, false)};
    const std::string data = PresetTransfer::exportData(presets, Date(770000000));
    // ordered_json keeps the members in the order of the text. Plain nlohmann::json would sort
    // them itself and hide a change in the exporter's alphabetical order.
    const auto document = nlohmann::ordered_json::parse(data);
    std::vector<std::string> top, inner;
    for (const auto& [k, v] : document.items()) top.push_back(k);
    for (const auto& [k, v] : document["presets"][0].items()) inner.push_back(k);
    EXPECT_EQ(top, (std::vector<std::string>{"exportedAt", "format", "presets", "version"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"adjustments", "createdAt", "exposure", "id", "look", "name", "strength"}));
    EXPECT_EQ(document["format"], "app.quorvel.presets");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["exportedAt"], Date(770000000).iso8601());
    // 760000000.75 seconds after the start of 2001 falls on this day at 07:06:40.75, and the .75
    // is cut off, not rounded up to :41.
    EXPECT_EQ(document["presets"][0]["createdAt"], "2025-01-31T07:06:40Z");
    EXPECT_NE(data.find("\n  \""), std::string::npos);  // pretty-printed

    const std::vector<UserPreset> read = PresetTransfer::importPresets(data);
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        UserPreset expected = presets[i];
        // Taking over the id that was read leaves the full comparison to cover the other fields;
        // the last check then shows that the id was replaced.
        expected.id = read[i].id;
        expected.createdAt = Date(std::floor(presets[i].createdAt.secondsSinceReferenceDate));
        EXPECT_EQ(read[i], expected);
        EXPECT_NE(read[i].id, presets[i].id);
    }
}

TEST(PresetTransferTest, FileNameProposal) {
    const UserPreset one = preset("B/W: Matte", PhotoLook::silverMono, 0.8, false);
    // The characters are a\b//c. Each slash or backslash becomes its own dash, so the double slash
    // gives two dashes.
    const UserPreset back = preset("a\\b//c", PhotoLook::silverMono, 0.8, false);
    EXPECT_EQ(PresetTransfer::fileName(std::vector<UserPreset>{one}), "B-W- Matte.quorvelpreset");
    EXPECT_EQ(PresetTransfer::fileName(std::vector<UserPreset>{back}), "a-b--c.quorvelpreset");
    // A single preset lends its name to the file; two presets or none fall back to the common
    // name.
    EXPECT_EQ(PresetTransfer::fileName(std::vector<UserPreset>{one, back}), "Quorvel Presets.quorvelpreset");
    EXPECT_EQ(PresetTransfer::fileName({}), "Quorvel Presets.quorvelpreset");
}

TEST(PresetTransferTest, ImportForms) {
    const std::string isoPreset = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"N","look":"cover",)"
                                  R"("strength":0.6,"exposure":0,"createdAt":"2025-01-01T00:00:00Z"})";
    // The version goes in as raw JSON text, so 1.5 becomes a number, and an empty string leaves
    // the member out.
    const auto file = [&](const std::string& format, const std::string& version, const std::string& presets) {
        std::string members = R"("format":")" + format + R"(","exportedAt":"2025-01-01T00:00:00Z","presets":)" + presets;
        if (!version.empty()) members += R"(,"version":)" + version;
        return "{" + members + "}";
    };
    // A copy of the stored list (numeric dates) is read too.
    InMemoryUserDefaults defaults;
    PresetStore store(defaults);
    // This must come before the read below, which dereferences the stored bytes without a check.
    // The preset also stays as the first entry for the count at the end.
    store.add("Stored", LookRecipe{});
    const auto storedBytes = *defaults.getData(PresetStore::kDefaultsKey);
    const std::string storedList(storedBytes.begin(), storedBytes.end());

    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Kind> refused;
    };
    // A higher whole version such as 7 is still read, while a missing or fractional one is
    // refused, and the format name is compared with case. The unknown look and the bad date sit in
    // lists of one preset: were such an entry skipped, the result would be empty rather than
    // notAPresetFile.
    const std::vector<Case> cases = {
        {"file", file("app.quorvel.presets", "1", "[" + isoPreset + "]"), std::nullopt},
        {"version 7", file("app.quorvel.presets", "7", "[" + isoPreset + "]"), std::nullopt},
        {"bare array, ISO dates", "[" + isoPreset + "]", std::nullopt},
        {"stored list, numeric dates", storedList, std::nullopt},
        {"no version", file("app.quorvel.presets", "", "[" + isoPreset + "]"), Kind::notAPresetFile},
        {"version 1.5", file("app.quorvel.presets", "1.5", "[" + isoPreset + "]"), Kind::notAPresetFile},
        {"other format", file("app.quorvel.Presets", "1", "[" + isoPreset + "]"), Kind::notAPresetFile},
        {"empty file", file("app.quorvel.presets", "1", "[]"), Kind::empty},
        {"empty array", "[]", Kind::empty},
        {"not JSON", "hello", Kind::notAPresetFile},
        {"unknown look", "[" + std::string(isoPreset).replace(isoPreset.find("cover"), 5, "cov") + "]",
         Kind::notAPresetFile},
        {"bad date", "[" + std::string(isoPreset).replace(isoPreset.find("2025"), 4, "20x5") + "]",
         Kind::notAPresetFile},
        // Taken in, such a date could never be written back out, by export or by the store.
        {"stored list, date past year 9999",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"N","look":"cover","strength":0.6,"exposure":0,)"
         R"("createdAt":81912893025253453}])",
         Kind::notAPresetFile},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.bytes), c.refused) << c.what;
    EXPECT_EQ(PresetTransfer::TransferError(Kind::notAPresetFile).what(),
              std::string("This file isn't an Quorvel preset file."));
    EXPECT_EQ(PresetTransfer::TransferError(Kind::empty).what(), std::string("This preset file has no presets in it."));

    // The same file imported twice arrives twice, the second time with numbered names.
    const std::string data = file("app.quorvel.presets", "1", "[" + isoPreset + "]");
    store.importPresets(PresetTransfer::importPresets(data));
    store.importPresets(PresetTransfer::importPresets(data));
    // The stored preset plus one from each import makes three. Both imports carry the same id in
    // the file, yet the entries differ because each read assigns a new one.
    ASSERT_EQ(store.presets().size(), 3u);
    EXPECT_EQ(store.presets()[2].name, "N 2");
    EXPECT_NE(store.presets()[1].id, store.presets()[2].id);
}

}  // namespace
}  // namespace quorvel
