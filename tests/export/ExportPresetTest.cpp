/*
 * Checks export presets from their stored JSON up to the choices a user makes with them, using an
 * in-memory defaults store. The first tests pin down the built-in presets and what counts as a
 * readable stored list. The later ones drive a small model, Sheet, which holds the current
 * settings, the loaded presets and the store, and passes each step to the preset operations. They
 * then compare the settings, the loaded list and the raw stored JSON, since a preset can be stored
 * without being shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/ExportPreset.hpp"
#include "export/ExportPresetOperations.hpp"
#include "export/ExportSettings.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {
namespace {

DefaultsData bytes(const std::string& text) { return DefaultsData(text.begin(), text.end()); }
// A missing value gets its own text, so a failed comparison tells it apart from data that is
// present but empty.
std::string text(const std::optional<DefaultsData>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<absent>");
}

// The order counts: these names are compared as a sequence and form the start of every expected
// list of shown presets.
const std::vector<std::string> kBuiltInNames = {"Web JPEG (2048 px)", "Full-Res Display P3 HEIF",
                                                "Print 16-bit TIFF", "Original Archive"};

std::vector<std::string> namesOf(const std::vector<ExportPreset>& presets) {
    std::vector<std::string> names;
    for (const ExportPreset& p : presets) names.push_back(p.name);
    return names;
}

// Names of the stored list; nothing when no list is stored.
std::optional<std::vector<std::string>> storedNames(const UserDefaults& defaults) {
    // Reads the raw JSON instead of going through loadSaved, which would answer with the built-ins
    // for a missing or unreadable list. Nothing stored gives no value, while a stored "[]" gives
    // an empty list. Stored text that isn't JSON makes the parser throw.
    const auto data = defaults.getData(ExportPreset::kDefaultsKey);
    if (!data) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& p : nlohmann::json::parse(data->begin(), data->end())) names.push_back(p.at("name"));
    return names;
}

// Builds the JSON expected in the store from the presets themselves. Its caller parses both sides
// before comparing, so key order and spacing don't matter.
std::string encodeJsonList(const std::vector<ExportPreset>& presets) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ExportPreset& p : presets) list.push_back(p.toJson());
    return list.dump();
}

// The first list is taken by value, so extending it leaves the caller's list, often kBuiltInNames,
// unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ExportPresetBuiltIns, FourPresetsInOrderOnlyPrintKeepsGPS) {
    // The HDR default may change one thing only, the exportHDR setting of each preset; everything
    // else is compared with the same rows both times.
    for (const bool hdr : {false, true}) {
        SCOPED_TRACE(hdr ? "HDR default on" : "HDR default off");
        const std::vector<ExportPreset> presets = ExportPreset::makeBuiltIns(hdr);
        // Has to stop the test on a mismatch, because the loop below indexes rows by the preset's
        // position.
        ASSERT_EQ(namesOf(presets), kBuiltInNames);
        struct Row {
            ExportSettings::Format format;
            double quality;
            std::int64_t longEdge;
            bool removeLocation;
        };
        // The rows follow the order of kBuiltInNames. The third, the print preset, is the one with
        // removeLocation false.
        const Row rows[] = {{ExportSettings::Format::jpeg, 88, 2048, true},
                            {ExportSettings::Format::heif, 92, 0, true},
                            {ExportSettings::Format::tiff16, 90, 0, false},
                            {ExportSettings::Format::original, 90, 0, true}};
        for (std::size_t i = 0; i < presets.size(); ++i) {
            const ExportPreset& p = presets[i];
            SCOPED_TRACE(p.name);
            // The ids are fixed and numbered from 1, so index 0 must end in 1 and index 3 in 4.
            // Stored lists can hold these ids, so changing one would alter which stored presets
            // are taken for built-ins.
            EXPECT_EQ(p.id.text(), "A1000000-0000-0000-0000-00000000000" + std::to_string(i + 1));
            EXPECT_TRUE(ExportPreset::isBuiltInID(p.id));
            // Starts from default settings, so the final comparison also catches a built-in that
            // changes a field not listed in the rows.
            ExportSettings expected;
            expected.format = rows[i].format;
            expected.quality = rows[i].quality;
            expected.longEdge = rows[i].longEdge;
            expected.removeLocation = rows[i].removeLocation;
            expected.exportHDR = hdr;
            expected.presetName = p.name;
            EXPECT_EQ(p.settings, expected);
        }
    }
    InMemoryUserDefaults defaults;
    EXPECT_EQ(&ExportPreset::builtIns(defaults), &ExportPreset::builtIns(defaults));  // built once
    // With nothing stored, loading falls back to the built-ins instead of an empty list.
    EXPECT_EQ(namesOf(ExportPreset::loadSaved(defaults)), kBuiltInNames);
}

// Loading is all or nothing: a list with one valid and one bad element gives the built-ins, not
// the valid element alone.
TEST(ExportPresetDecoding, OneBadElementMakesTheWholeListUnreadable) {
    // A bare object without brackets, so the cases can place it in a list beside a bad element or
    // store it alone as a value that isn't a list.
    const std::string good = R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Trip","settings":{"format":"heif"}})";
    struct Case {
        const char* label;
        std::string stored;
        std::optional<std::vector<std::string>> names;  // nothing: the built-ins
    };
    // The first two cases mark the limits of what is readable. A blank name, a lower-case id and
    // empty settings are all accepted, and an empty list stays empty instead of bringing back the
    // built-ins.
    const std::vector<Case> cases = {
        {"a good list", "[" + good + R"(,{"id":"5c0d4e55-8f5c-4e0a-9a43-0c1d2e3f4a5b","name":" ","settings":{}}])",
         std::vector<std::string>{"Trip", " "}},
        {"an empty list", "[]", std::vector<std::string>{}},
        {"an element without id", "[" + good + R"(,{"name":"B","settings":{}}])", std::nullopt},
        {"an id that is no UUID", R"([{"id":"A1000000-0000","name":"B","settings":{}}])", std::nullopt},
        {"a null id", R"([{"id":null,"name":"B","settings":{}}])", std::nullopt},
        {"settings as a string", R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"B","settings":"{}"}])",
         std::nullopt},
        {"settings that do not decode",
         R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"B","settings":{"format":"png"}}])", std::nullopt},
        {"a name that is no string", R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":4,"settings":{}}])",
         std::nullopt},
        {"an element that is no object", "[" + good + ",3]", std::nullopt},
        {"an object, not a list", good, std::nullopt},
        {"not JSON", "[{", std::nullopt},
        {"empty data", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InMemoryUserDefaults defaults;
        defaults.setData(ExportPreset::kDefaultsKey, bytes(c.stored));
        EXPECT_EQ(namesOf(ExportPreset::loadSaved(defaults)), c.names.value_or(kBuiltInNames));
        // For an unreadable list, loadSaved already returns the four built-ins, and allPresets
        // must not show them twice. So the result is the four names alone there, and the four plus
        // "Trip" and " " for the good list.
        EXPECT_EQ(namesOf(allPresets(ExportPreset::loadSaved(defaults), defaults)),
                  concat(kBuiltInNames, c.names.value_or(std::vector<std::string>{})));
    }
}

TEST(ExportPresetEncoding, IdsAreWrittenUpperCase) {
    InMemoryUserDefaults defaults;
    // The id is parsed from lower case, so the upper-case text found in the store must come from
    // the writing side.
    const ExportPreset p{*Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301"), "Trip", ExportSettings{}};
    ASSERT_TRUE(ExportPreset::saveAll(defaults, {p}));
    const std::string stored = text(defaults.getData(ExportPreset::kDefaultsKey));
    EXPECT_EQ(nlohmann::json::parse(stored)[0]["id"], "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    EXPECT_EQ(ExportPreset::loadSaved(defaults), std::vector<ExportPreset>{p});

    ExportPreset broken = p;
    // JSON has no way to write NaN, so this preset can't be encoded. It comes after a valid one to
    // show that a failed save writes nothing, not even the part that would have worked.
    broken.settings.quality = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ExportPreset::saveAll(defaults, {p, broken}));
    EXPECT_EQ(text(defaults.getData(ExportPreset::kDefaultsKey)), stored);
}

// One step the sheet takes: choose a folder, apply a preset of allPresets, save under a name,
// or delete a saved preset (or, for a built-in, try to).
struct Step {
    enum Kind { folder, apply, save, remove } kind;
    std::string argument;
};

// Stands in for the export sheet's state. Members are initialized in declaration order, so
// defaults has to stay ahead of settings, whose initializer reads from it.
struct Sheet {
    InMemoryUserDefaults defaults;
    ExportSettings settings = ExportSettings::load(defaults);
    std::vector<ExportPreset> saved;

    // The settings have already been loaded when this body runs, so the stored list affects only
    // the saved presets.
    explicit Sheet(const std::optional<std::string>& stored) {
        if (stored) defaults.setData(ExportPreset::kDefaultsKey, bytes(*stored));
        saved = ExportPreset::loadSaved(defaults);
    }

    // Returns a reference into the given list, valid only as long as that list lives. The first
    // match wins, and since allPresets puts the built-ins first, a shared name finds the built-in.
    // An unknown name throws, so a mistyped step fails the test instead of doing nothing.
    const ExportPreset& find(const std::vector<ExportPreset>& list, const std::string& name) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const ExportPreset& p) { return p.name == name; });
        if (it == list.end()) throw std::runtime_error("no preset named " + name);
        return *it;
    }

    void run(const Step& step) {
        switch (step.kind) {
            case Step::folder: settings.folderPath = step.argument; break;
            // A list returned as a temporary lasts until the end of the full expression, so the
            // reference from find stays valid throughout the applyPreset call.
            case Step::apply: applyPreset(settings, find(allPresets(saved, defaults), step.argument)); break;
            // The result is ignored because some cases save a blank name, which must do nothing;
            // the checks after the steps look at the resulting state instead.
            case Step::save: savePreset(settings, saved, step.argument, defaults); break;
            case Step::remove: {
                // Searches the shown list, not just the saved one, so that a step can also try to
                // delete a built-in.
                const std::vector<ExportPreset> all = allPresets(saved, defaults);
                deletePreset(settings, saved, ExportPreset(find(all, step.argument)), defaults);
                break;
            }
        }
    }
};

TEST(ExportPresetRules, SequencesOfApplySaveAndDelete) {
    // Three stored presets: the first has the id of the second built-in, the second has the name
    // of the third built-in, and the third clashes with neither. Only "Mine" should be shown.
    const std::string shadowing =
        R"([{"id":"A1000000-0000-0000-0000-000000000002","name":"Stale copy","settings":{}},)"
        R"({"id":"6B1C0C1E-6A53-4E39-8A3A-2D5C9E0F7A11","name":"Print 16-bit TIFF","settings":{"format":"jpeg"}},)"
        R"({"id":"7C2D1D2F-7B64-4F4A-9B4B-3E6DAF108B22","name":"Mine","settings":{}}])";
    struct Case {
        const char* label;
        std::optional<std::string> stored;
        std::vector<Step> steps;
        // No value means no preset is current, as after deleting the one in use.
        std::optional<std::string> presetName;
        std::optional<std::string> folder;
        std::optional<std::vector<std::string>> storedNames;  // nothing: no list stored
        std::vector<std::string> extraShown;                  // after the four built-ins
        std::vector<std::string> selected;                    // shown presets that count as selected
    };
    // Saving "Trip", "Other" and "Trip" again goes from [Trip] to [Trip, Other] to [Other, Trip],
    // because the old entry is removed and the new one appended. In the shadowing cases a save
    // drops "Stale copy", whose id belongs to a built-in, but keeps "Print 16-bit TIFF", which
    // clashes by name only: it remains stored yet hidden. The blank name case includes a no-break
    // space, so trimming must cover more than ASCII blanks.
    const std::vector<Case> cases = {
        {"a built-in keeps the chosen folder",
         std::nullopt, {{Step::folder, "/out"}, {Step::apply, "Print 16-bit TIFF"}},
         "Print 16-bit TIFF", "/out", std::nullopt, {}, {"Print 16-bit TIFF"}},
        {"a saved folder replaces the chosen one",
         std::nullopt, {{Step::folder, "/a"}, {Step::save, "Trip"}, {Step::folder, "/b"}, {Step::apply, "Trip"}},
         "Trip", "/a", std::vector<std::string>{"Trip"}, {"Trip"}, {"Trip"}},
        {"the name is trimmed",
         std::nullopt, {{Step::save, "  Trip \n"}},
         "Trip", std::nullopt, std::vector<std::string>{"Trip"}, {"Trip"}, {"Trip"}},
        {"saving a name again replaces that preset at the end",
         std::nullopt, {{Step::save, "Trip"}, {Step::save, "Other"}, {Step::save, "Trip"}},
         "Trip", std::nullopt, std::vector<std::string>{"Other", "Trip"}, {"Other", "Trip"}, {"Trip"}},
        {"a name of blanks and line breaks does nothing",
         std::nullopt, {{Step::apply, "Original Archive"}, {Step::save, " \t\r\n\u00A0"}},
         "Original Archive", std::nullopt, std::nullopt, {}, {"Original Archive"}},
        {"a built-in's name is stored but the built-in is shown and selected",
         std::nullopt, {{Step::save, "Web JPEG (2048 px)"}},
         "Web JPEG (2048 px)", std::nullopt, std::vector<std::string>{"Web JPEG (2048 px)"}, {},
         {"Web JPEG (2048 px)"}},
        {"deleting the current preset clears its name",
         std::nullopt, {{Step::save, "A"}, {Step::save, "B"}, {Step::remove, "B"}},
         std::nullopt, std::nullopt, std::vector<std::string>{"A"}, {"A"}, {}},
        {"deleting another preset keeps the name",
         std::nullopt, {{Step::save, "A"}, {Step::save, "B"}, {Step::remove, "A"}},
         "B", std::nullopt, std::vector<std::string>{"B"}, {"B"}, {"B"}},
        {"deleting the last saved preset stores an empty list",
         std::nullopt, {{Step::save, "A"}, {Step::remove, "A"}},
         std::nullopt, std::nullopt, std::vector<std::string>{}, {}, {}},
        {"a built-in cannot be deleted",
         std::nullopt, {{Step::apply, "Original Archive"}, {Step::remove, "Original Archive"}},
         "Original Archive", std::nullopt, std::nullopt, {}, {"Original Archive"}},
        {"stored presets with a built-in's id or name are hidden",
         shadowing, {},
         std::nullopt, std::nullopt, std::vector<std::string>{"Stale copy", "Print 16-bit TIFF", "Mine"}, {"Mine"}, {}},
        {"a save drops stored built-in ids and keeps the rest",
         shadowing, {{Step::save, "X"}},
         "X", std::nullopt, std::vector<std::string>{"Print 16-bit TIFF", "Mine", "X"}, {"Mine", "X"}, {"X"}},
        {"applying a hidden preset's name applies the built-in",
         shadowing, {{Step::apply, "Print 16-bit TIFF"}},
         "Print 16-bit TIFF", std::nullopt, std::vector<std::string>{"Stale copy", "Print 16-bit TIFF", "Mine"},
         {"Mine"}, {"Print 16-bit TIFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sheet sheet(c.stored);
        for (const Step& step : c.steps) sheet.run(step);
        EXPECT_EQ(sheet.settings.presetName, c.presetName);
        // The name offered when saving is the current preset's, or empty when there is none.
        EXPECT_EQ(beginSavePreset(sheet.settings), c.presetName.value_or(""));
        EXPECT_EQ(sheet.settings.folderPath, c.folder);
        // Looks at the store itself, where hidden presets still appear; the shown list is checked
        // separately below.
        EXPECT_EQ(storedNames(sheet.defaults), c.storedNames);
        EXPECT_EQ(sheet.saved, ExportPreset::loadSaved(sheet.defaults));  // reloaded after each change
        const std::vector<ExportPreset> shown = allPresets(sheet.saved, sheet.defaults);
        EXPECT_EQ(namesOf(shown), concat(kBuiltInNames, c.extraShown));
        std::vector<std::string> selected;
        // Collects every match instead of stopping at the first, so two presets marked as selected
        // at once would fail the case.
        for (const ExportPreset& p : shown)
            if (isSelected(sheet.settings, p)) selected.push_back(p.name);
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(ExportPresetRules, ApplyingAPrintPresetTakesItsSettingsAndSavingStoresTheCurrentOnes) {
    Sheet sheet(std::nullopt);
    // Both values are set before applying the preset, to show that it replaces the settings as a
    // whole: the quality becomes the preset's 90 and the custom name doesn't survive.
    sheet.settings.quality = 61;
    sheet.settings.customName = "Mine";
    sheet.run({Step::folder, "/out"});
    sheet.run({Step::apply, "Print 16-bit TIFF"});
    // Index 2 is "Print 16-bit TIFF". It brings no folder of its own, so the folder chosen earlier
    // is the only difference from its settings.
    ExportSettings expected = ExportPreset::builtIns(sheet.defaults)[2].settings;
    expected.folderPath = "/out";
    EXPECT_EQ(sheet.settings, expected);
    EXPECT_FALSE(sheet.settings.removeLocation);

    // Changed after the preset was applied, so the saved copy must take 3000 from the current
    // settings, not the value of the preset they came from.
    sheet.settings.longEdge = 3000;
    ASSERT_TRUE(savePreset(sheet.settings, sheet.saved, "Trip", sheet.defaults));
    ASSERT_EQ(sheet.saved.size(), 1u);
    const Uuid first = sheet.saved[0].id;
    EXPECT_FALSE(ExportPreset::isBuiltInID(first));
    // Taken after the save, which has already put the new name into the current settings, so the
    // stored settings and the current ones must agree in that field too.
    ExportSettings stored = sheet.settings;
    EXPECT_EQ(sheet.saved[0].settings, stored);  // folder included, presetName the new name
    EXPECT_EQ(stored.presetName, "Trip");

    ASSERT_TRUE(savePreset(sheet.settings, sheet.saved, "Trip", sheet.defaults));
    ASSERT_EQ(sheet.saved.size(), 1u);
    // Saving under an existing name creates a new preset in place of the old one, so an id can't
    // be relied on to survive a second save.
    EXPECT_NE(sheet.saved[0].id, first);
}

// An unreadable list is replaced by the first write, so its original text must first be copied to
// a second key.
TEST(ExportPresetUnreadable, ADamagedListIsKeptAsideBeforeTheFirstWrite) {
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"not JSON", "[{\"id\":"},
        {"an element without id", R"([{"name":"Old","settings":{}}])"},
        {"an id that is no UUID", R"([{"id":"nope","name":"Old","settings":{}}])"},
        {"settings as a string", R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Old","settings":"x"}])"},
    };
    for (const auto& [label, value] : damaged) {
        SCOPED_TRACE(label);
        Sheet sheet(value);
        // The damaged list is reported as the built-ins, which now sit in the saved list. The save
        // below must leave them out, which is why "New" is the only name stored afterwards.
        EXPECT_EQ(namesOf(sheet.saved), kBuiltInNames);
        EXPECT_FALSE(sheet.defaults.has(ExportPreset::kUnreadableKey));  // reading writes nothing

        sheet.run({Step::save, "New"});
        // The copy must match the damaged text exactly, since it can't be decoded and encoded
        // again.
        EXPECT_EQ(text(sheet.defaults.getData(ExportPreset::kUnreadableKey)), value);
        ASSERT_EQ(sheet.saved.size(), 1u);
        EXPECT_EQ(storedNames(sheet.defaults), std::vector<std::string>{"New"});
        EXPECT_EQ(nlohmann::json::parse(text(sheet.defaults.getData(ExportPreset::kDefaultsKey))),
                  nlohmann::json::parse(encodeJsonList(sheet.saved)));

        sheet.run({Step::save, "Second"});
        // By the second save the main list is readable, so the copy must still hold the damaged
        // text and not the list containing "New".
        EXPECT_EQ(text(sheet.defaults.getData(ExportPreset::kUnreadableKey)), value);
        EXPECT_EQ(storedNames(sheet.defaults), (std::vector<std::string>{"New", "Second"}));
    }

    // A delete is a write over the damaged list too; a readable list is never kept aside.
    Sheet deleting(damaged[1].second);
    // This preset isn't in the list, so nothing is removed, yet the delete still writes. The saved
    // list holds only built-ins at this point, and these are not stored, which leaves an empty
    // list.
    const ExportPreset stray{Uuid::random(), "Stray", ExportSettings{}};
    ASSERT_TRUE(deletePreset(deleting.settings, deleting.saved, stray, deleting.defaults));
    EXPECT_EQ(text(deleting.defaults.getData(ExportPreset::kUnreadableKey)), damaged[1].second);
    EXPECT_EQ(storedNames(deleting.defaults), std::vector<std::string>{});

    // The counterpart with a valid list: the old preset is kept, the new one is appended, and no
    // copy is set aside.
    Sheet readable(R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Old","settings":{}}])");
    readable.run({Step::save, "New"});
    EXPECT_FALSE(readable.defaults.has(ExportPreset::kUnreadableKey));
    EXPECT_EQ(storedNames(readable.defaults), (std::vector<std::string>{"Old", "New"}));
}

}  // namespace
}  // namespace quorvel
