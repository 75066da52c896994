/*
 * Checks how export settings travel between a record, its JSON text and a user-defaults store.
 * Most tests plant raw bytes in a fresh in-memory store, call load and compare the whole record.
 * Decoding is all or nothing: one field of the wrong type discards the record in favour of init,
 * whose HDR value comes from switches in the same store, so tests set those switches before
 * loading. The encoding tests go the other way and pin key order, omitted optionals and what a
 * failed save leaves behind. The last test writes through a disk-backed store and reads with a
 * second instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/ExportPreset.hpp"
#include "export/ExportSettings.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "support/TemporaryHome.hpp"

namespace quorvel {
namespace {

// The persisted store below must find a private XDG_CONFIG_HOME from the first test on.
[[maybe_unused]] const auto& home = testing::temporaryHome();

DefaultsData bytes(const std::string& text) { return DefaultsData(text.begin(), text.end()); }
// A missing entry turns into a marker that no JSON text equals, so it cannot be mistaken for an
// entry that exists but holds zero bytes.
std::string text(const std::optional<DefaultsData>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<absent>");
}

// Parsing into ordered_json matters here: it keeps keys in the order of the text, while plain
// nlohmann::json would sort them and hide a change of field order.
std::vector<std::string> keysOf(const std::string& json) {
    std::vector<std::string> keys;
    const auto document = nlohmann::ordered_json::parse(json);
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    return keys;
}

// Differs from a default record in the format alone, so a test that gets this back knows the other
// fields were filled from defaults.
ExportSettings heif() {
    ExportSettings s;
    s.format = ExportSettings::Format::heif;
    return s;
}

TEST(ExportSettingsDecoding, StoredDataGivesTheRecordOrTheCompleteDefaults) {
    // The HDR default is on, so a decoded record without "exportHDR" and the defaults both show it.
    struct Case {
        const char* label;
        std::optional<std::string> stored;
        // The fallback cannot be written into the table, because init reads the store that exists
        // only once the loop runs; an empty value postpones it until then.
        std::optional<ExportSettings> expected;  // nothing: ExportSettings::init
    };
    // Takes its argument by value, so the shared records below stay unchanged and can still be
    // used without HDR.
    const auto hdr = [](ExportSettings s) {
        s.exportHDR = true;
        return s;
    };
    ExportSettings quality500;
    quality500.quality = 500;
    ExportSettings negativeEdge;
    negativeEdge.longEdge = -3;
    ExportSettings full;
    full.format = ExportSettings::Format::tiff16;
    full.quality = 72.5;
    full.longEdge = 4096;
    full.naming = ExportSettings::Naming::date;
    full.customName = "";
    full.includeMetadata = false;
    full.removeLocation = false;
    full.revealWhenDone = false;
    full.folderPath = "/home/u/Exports";
    // The opposite of the switch set in the store, so the full case also proves that a stored
    // false beats a default of true.
    full.exportHDR = false;
    full.presetName = "Mine";
    ExportSettings integralEdge;
    integralEdge.longEdge = 2048;
    // Types are checked but ranges are not. A quality of 500 or a long edge of -3 comes through as
    // stored, and 2048.0 passes as 2048, while 2048.5 has a fraction and 1e30 does not fit 64
    // bits, so both lose the whole record. A null or an unknown key does no harm.
    const std::vector<Case> cases = {
        {"only a format", R"({"format":"heif"})", hdr(heif())},
        {"unknown format", R"({"format":"png"})", std::nullopt},
        {"quality as text", R"({"quality":"high"})", std::nullopt},
        {"a good key beside a bad one is not kept", R"({"format":"heif","quality":"high"})", std::nullopt},
        {"quality beyond the range is kept", R"({"quality":500})", hdr(quality500)},
        {"negative long edge is kept", R"({"longEdge":-3})", hdr(negativeEdge)},
        {"fractional long edge", R"({"longEdge":2048.5})", std::nullopt},
        {"integral float long edge", R"({"longEdge":2048.0})", hdr(integralEdge)},
        {"long edge beyond 64 bits", R"({"longEdge":1e30})", std::nullopt},
        {"null counts as missing", R"({"folderPath":null,"format":"heif","presetName":null})", hdr(heif())},
        {"unknown extra key", R"({"format":"heif","gainMap":{"x":1}})", hdr(heif())},
        {"unknown naming", R"({"naming":"Original"})", std::nullopt},
        {"switch as a number", R"({"includeMetadata":1})", std::nullopt},
        {"HDR switch as text", R"({"exportHDR":"true"})", std::nullopt},
        {"preset name as a number", R"({"presetName":3})", std::nullopt},
        {"every field", R"({"format":"tiff16","quality":72.5,"longEdge":4096,"naming":"date","customName":"",)"
                        R"("includeMetadata":false,"removeLocation":false,"revealWhenDone":false,)"
                        R"("folderPath":"/home/u/Exports","exportHDR":false,"presetName":"Mine"})", full},
        {"empty object", "{}", hdr(ExportSettings{})},
        {"empty data", "", std::nullopt},
        {"not JSON", "{format: heif", std::nullopt},
        {"an array", R"([{"format":"heif"}])", std::nullopt},
        {"a string", R"("heif")", std::nullopt},
        {"nothing stored", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new store per case keeps the bytes of one case from answering for the next, notably in
        // the last case, which stores nothing.
        InMemoryUserDefaults defaults;
        defaults.setBool(ExportSettings::kAdaptiveHDRKey, true);
        if (c.stored) defaults.setData(ExportSettings::kDefaultsKey, bytes(*c.stored));
        // Both sides use the same store, so the fallback is compared with HDR on, just as load
        // must have computed it.
        EXPECT_EQ(ExportSettings::load(defaults), c.expected.value_or(ExportSettings::init(defaults)));
    }
}

// Spells the defaults out as literals. The table above compares with default-built records, so a
// changed default would move both sides together and go unnoticed there.
TEST(ExportSettingsDecoding, OnlyAFormatKeepsEveryOtherDefault) {
    InMemoryUserDefaults defaults;
    defaults.setData(ExportSettings::kDefaultsKey, bytes(R"({"format":"heif"})"));
    const ExportSettings s = ExportSettings::load(defaults);
    EXPECT_EQ(s.format, ExportSettings::Format::heif);
    EXPECT_EQ(s.quality, 90);
    EXPECT_EQ(s.longEdge, 0);
    EXPECT_EQ(s.naming, ExportSettings::Naming::original);
    EXPECT_EQ(s.customName, "Quorvel");
    EXPECT_TRUE(s.includeMetadata && s.removeLocation && s.revealWhenDone);
    EXPECT_EQ(s.folderPath, std::nullopt);
    EXPECT_EQ(s.presetName, std::nullopt);
    // This store holds neither HDR switch, so the value falls back to false.
    EXPECT_FALSE(s.exportHDR);
}

TEST(ExportSettingsHDRDefault, ExportHDRWinsOtherwiseTheAdaptiveSwitch) {
    struct Case {
        const char* label;
        std::optional<bool> exportHDR;
        std::optional<bool> adaptive;
        bool expected;
    };
    // The expected value is the OR of the two switches, with an absent one counting as off: false
    // and true give true, so an explicit exportHDR of false does not veto the adaptive switch.
    const std::vector<Case> cases = {
        {"both absent", std::nullopt, std::nullopt, false},
        {"adaptive on", std::nullopt, true, true},
        {"exportHDR off, adaptive on", false, true, true},
        {"exportHDR on, adaptive off", true, false, true},
        {"both off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InMemoryUserDefaults defaults;
        // Writes a switch only when the case has one, which keeps "absent" and "stored as false"
        // separate inputs.
        if (c.exportHDR) defaults.setBool(ExportSettings::kHDRKey, *c.exportHDR);
        if (c.adaptive) defaults.setBool(ExportSettings::kAdaptiveHDRKey, *c.adaptive);
        EXPECT_EQ(ExportSettings::hdrDefault(defaults), c.expected);
        // The same answer has to come out by three routes: the helper itself, a fresh record, and
        // a decoded record that lacks the key.
        EXPECT_EQ(ExportSettings::init(defaults).exportHDR, c.expected);
        defaults.setData(ExportSettings::kDefaultsKey, bytes(R"({"format":"heif"})"));
        EXPECT_EQ(ExportSettings::load(defaults).exportHDR, c.expected);
        // A stored switch is the user's choice, whatever the default.
        defaults.setData(ExportSettings::kDefaultsKey, bytes(R"({"exportHDR":false})"));
        EXPECT_FALSE(ExportSettings::load(defaults).exportHDR);
        // The built-in presets take the default as an argument instead of reading the store, so
        // they are checked against the same expected value.
        for (const ExportPreset& p : ExportPreset::makeBuiltIns(ExportSettings::hdrDefault(defaults)))
            EXPECT_EQ(p.settings.exportHDR, c.expected) << p.name;
    }
}

TEST(ExportSettingsEncoding, KeysInFieldOrderOptionalOnesLeftOut) {
    const std::string plain = encodeJson(ExportSettings{}.toJson());
    EXPECT_EQ(keysOf(plain),
              (std::vector<std::string>{"format", "quality", "longEdge", "naming", "customName", "includeMetadata",
                                        "removeLocation", "revealWhenDone", "exportHDR"}));
    EXPECT_EQ(plain.find_first_of(" \n"), std::string::npos);  // compact

    ExportSettings s;
    s.folderPath = "/tmp/out";
    s.presetName = "Trip";
    s.naming = ExportSettings::Naming::custom;
    const std::string full = encodeJson(s.toJson());
    // The two optional keys appear at their field positions, folderPath before exportHDR and
    // presetName last, and are not simply appended together.
    EXPECT_EQ(keysOf(full),
              (std::vector<std::string>{"format", "quality", "longEdge", "naming", "customName", "includeMetadata",
                                        "removeLocation", "revealWhenDone", "folderPath", "exportHDR", "presetName"}));
    // Sorted keys are fine from here on, since only values are looked up.
    const auto j = nlohmann::json::parse(full);
    EXPECT_EQ(j["naming"], "custom");
    EXPECT_TRUE(j["longEdge"].is_number_integer());
    EXPECT_EQ(ExportSettings::fromJson(j, false), s);
}

TEST(ExportSettingsEncoding, SaveRoundTripsAndANonFiniteQualityStoresNothing) {
    InMemoryUserDefaults defaults;
    ExportSettings s = heif();
    s.quality = 77.25;
    s.longEdge = 1600;
    s.exportHDR = true;
    s.folderPath = "/srv/photos/ünïcode";
    ExportSettings::save(defaults, s);
    // Kept as the reference for the loop below, where each failed save must leave exactly these
    // bytes.
    const std::string stored = text(defaults.getData(ExportSettings::kDefaultsKey));
    EXPECT_EQ(ExportSettings::load(defaults), s);

    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(bad);
        ExportSettings broken = s;
        broken.quality = bad;
        // toJson reports the bad number by throwing; the second call below exists to catch the
        // exception and read its kind, which EXPECT_THROW cannot do.
        EXPECT_THROW(broken.toJson(), JsonEncodingError);
        try {
            broken.toJson();
        } catch (const JsonEncodingError& e) {
            EXPECT_EQ(e.kind(), JsonEncodingError::Kind::nonFiniteNumber);
        }
        // Unlike toJson, save lets no exception out here. It keeps the earlier entry, so a bad
        // quality costs the new changes but not the settings already stored.
        ExportSettings::save(defaults, broken);
        EXPECT_EQ(text(defaults.getData(ExportSettings::kDefaultsKey)), stored);
    }
}

TEST(ExportSettingsPersisted, SettingsAndPresetsSurviveARelaunch) {
    ExportSettings s = heif();
    s.folderPath = "/media/card/out";
    // Parsed from lower case on purpose; the final check finds the identifier in upper case in the
    // stored text.
    ExportPreset preset{*Uuid::parse("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"), "Trip", s};
    {
        PersistedUserDefaults defaults;
        ExportSettings::save(defaults, s);
        ASSERT_TRUE(ExportPreset::saveAll(defaults, {preset}));
        // A true result from flush ends the test here, before a reload could fail for a less
        // obvious reason.
        ASSERT_FALSE(defaults.flush());
    }
    // The first store is gone by now, so whatever this one returns was read back from what was
    // persisted and not from shared memory.
    PersistedUserDefaults reopened;
    EXPECT_EQ(ExportSettings::load(reopened), s);
    EXPECT_EQ(ExportPreset::loadSaved(reopened), std::vector<ExportPreset>{preset});
    EXPECT_NE(text(reopened.getData(ExportPreset::kDefaultsKey)).find("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"),
              std::string::npos);
}

}  // namespace
}  // namespace quorvel
