/*
 * Tests PresetStore against an in-memory defaults store. A change goes through a fixed sequence:
 * willChange is sent, the list is replaced and saved as JSON under one key, then didChange
 * follows. The fixture counts willChange, and stored() reads the saved text, so tests can tell a
 * real change from a call that did nothing. Building a second store over the same defaults stands
 * in for a restart. The last test starts from damaged data and therefore sets up its own defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/LookRecipe.hpp"
#include "model/PresetStore.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel {
namespace {

DefaultsData bytes(const std::string& text) { return DefaultsData(text.begin(), text.end()); }
// The marker keeps a key that was never written apart from one that holds empty data.
std::string text(const std::optional<DefaultsData>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<absent>");
}

LookRecipe recipe(PhotoLook look, double strength, double exposure = 0) {
    LookRecipe r;
    r.look = look;
    r.strength = strength;
    r.exposure = exposure;
    return r;
}

// Member order matters: the store loads from defaults when it is built, and the connection needs
// the store. Teardown runs in reverse, so the listener is disconnected before the counter and the
// store go away.
struct PresetStoreTest : ::testing::Test {
    InMemoryUserDefaults defaults;
    PresetStore store{defaults};
    int announcements = 0;
    Connection connection = store.willChange.connect([this] { ++announcements; });

    std::string stored() const { return text(defaults.getData(PresetStore::kDefaultsKey)); }
};

TEST_F(PresetStoreTest, NamesAreTrimmedCutAndMadeUnique) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    // 29 letters then "e" with a combining accent: the 30th character is two code points.
    const std::string accented = std::string(29, 'a') + "e\u0301" + "zz";
    // The rows build on each other, as each name is checked against those added before it. Names
    // are trimmed, cut to 30 characters and only then numbered, so the second long name ends up
    // with 32 characters. The check is case-sensitive, which lets "film" stand beside "Film", and
    // a blank name becomes "My preset". Trimming also removes the no-break space and the line
    // separator in the last row.
    const std::vector<std::pair<std::string, std::string>> adds = {
        {"  Film \n", "Film"},
        {"Film", "Film 2"},
        {"\tFilm", "Film 3"},
        {"film", "film"},
        {"", "My preset"},
        {" \n ", "My preset 2"},
        {forty, forty.substr(0, 30)},
        {forty + "XYZ", forty.substr(0, 30) + " 2"},
        {accented, std::string(29, 'a') + "e\u0301"},
        {"\u00A0Caf\u00E9\u2028", "Caf\u00E9"},
    };
    for (const auto& [wanted, expected] : adds)
        EXPECT_EQ(store.add(wanted, recipe(PhotoLook::cover, 0.6)).name, expected) << wanted;
    EXPECT_EQ(announcements, static_cast<int>(adds.size()));
}

TEST_F(PresetStoreTest, MatchingTolerance) {
    store.add("Sixty", recipe(PhotoLook::hdr, 0.6, 0.5));
    struct Case {
        LookRecipe r;
        bool matches;
    };
    // Adjustments that are present but neutral differ from absent ones, so this recipe does not
    // match although it would look the same.
    LookRecipe neutralAdjustments = recipe(PhotoLook::hdr, 0.6, 0.5);
    neutralAdjustments.adjustments = LookAdjustments{};
    // Strength and exposure each have a tolerance of about 0.005 in either direction, while the
    // look must be the same.
    const Case cases[] = {
        {recipe(PhotoLook::hdr, 0.604, 0.5), true},
        {recipe(PhotoLook::hdr, 0.596, 0.5), true},
        {recipe(PhotoLook::hdr, 0.605, 0.5), false},  // 0.605 - 0.6 is just above 0.005 in doubles
        {recipe(PhotoLook::hdr, 0.6, 0.504), true},
        {recipe(PhotoLook::hdr, 0.6, 0.506), false},
        {recipe(PhotoLook::neon, 0.6, 0.5), false},
        {neutralAdjustments, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.preset(c.r).has_value(), c.matches) << c.r.strength << " " << c.r.exposure;

    // A recipe with the automatic look is saved as natural and so never matches itself.
    const UserPreset automatic = store.add("Auto", recipe(PhotoLook::auto_, 0.6));
    EXPECT_EQ(automatic.look, PhotoLook::natural);
    EXPECT_FALSE(store.preset(recipe(PhotoLook::auto_, 0.6)));
    EXPECT_EQ(store.preset(recipe(PhotoLook::natural, 0.6))->id, automatic.id);
}

TEST_F(PresetStoreTest, UpdateRenameDeleteAndTheirAnnouncements) {
    const UserPreset a = store.add("A", recipe(PhotoLook::cover, 0.6));
    const UserPreset b = store.add("B", recipe(PhotoLook::neon, 0.4));
    // The two adds above have already been counted, so the counter starts again from zero for the
    // steps below.
    announcements = 0;

    LookRecipe edited = recipe(PhotoLook::auto_, 0.9, 1.0);
    edited.adjustments = LookAdjustments{};
    edited.adjustments->contrast = 20;
    // A stored preset has no key for the aspect, so this part of the edited recipe is not carried
    // over.
    edited.aspect = FrameAspect::wide;
    store.update(a.id, edited);
    const UserPreset& updated = store.presets()[0];
    // An update replaces the look, strength and adjustments but keeps the id, name and creation
    // date. The automatic look is turned into natural here too, as it is in add.
    EXPECT_EQ(updated.id, a.id);
    EXPECT_EQ(updated.name, "A");
    EXPECT_EQ(updated.createdAt, a.createdAt);
    EXPECT_EQ(updated.look, PhotoLook::natural);
    EXPECT_EQ(updated.strength, 0.9);
    EXPECT_EQ(updated.adjustments, edited.adjustments);
    EXPECT_EQ(announcements, 1);

    const std::string before = stored();
    store.update(Uuid::random(), edited);  // unknown id: nothing, no save
    store.rename(b.id, " \n\t ");         // blank: nothing, no save
    store.rename(Uuid::random(), "X");
    // The count is still the 1 from the real update, so none of the three calls above was
    // announced.
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(stored(), before);

    store.rename(b.id, "  A  ");  // renaming does not make names unique
    EXPECT_EQ(store.presets()[1].name, "A");
    // Renaming applies the same cut to 30 characters as adding does.
    store.rename(b.id, std::string(35, 'r'));
    EXPECT_EQ(store.presets()[1].name, std::string(30, 'r'));
    EXPECT_EQ(announcements, 3);

    store.remove(Uuid::random());  // removes nothing, still announces and saves
    EXPECT_EQ(announcements, 4);
    store.remove(a.id);
    ASSERT_EQ(store.presets().size(), 1u);
    EXPECT_EQ(store.presets()[0].id, b.id);

    // A second store on the same defaults reads only what was saved, so equality proves that the
    // last removal reached storage.
    PresetStore reloaded(defaults);
    EXPECT_EQ(reloaded.presets(), store.presets());
}

// didChange comes after the list is stored and saved: a listener reads both already changed.
TEST_F(PresetStoreTest, DidChangeFollowsTheStoredAndSavedList) {
    // Each entry holds the list size and the saved text at the moment of the signal. A signal sent
    // too early would record the old state.
    std::vector<std::pair<std::size_t, std::string>> seen;
    Connection after = store.didChange.connect([&] { seen.emplace_back(store.presets().size(), stored()); });
    const UserPreset a = store.add("A", recipe(PhotoLook::cover, 0.6));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 1u);
    EXPECT_EQ(seen[0].second, stored());
    EXPECT_NE(seen[0].second.find("\"A\""), std::string::npos);

    // make builds a preset without touching the store, so nothing is announced until the import.
    UserPreset x = UserPreset::make("X", recipe(PhotoLook::neon, 0.4));
    UserPreset y = UserPreset::make("Y", recipe(PhotoLook::neon, 0.5));
    store.importPresets({x, y});
    EXPECT_EQ(announcements, 3);  // one willChange per appended preset
    ASSERT_EQ(seen.size(), 2u);   // one didChange per import
    EXPECT_EQ(seen[1].first, 3u);

    store.rename(a.id, "   ");  // nothing changes, nothing is sent
    store.update(Uuid::random(), recipe(PhotoLook::cover, 0.1));
    EXPECT_EQ(seen.size(), 2u);
    store.rename(a.id, "B");
    store.update(a.id, recipe(PhotoLook::cover, 0.1));
    store.remove(a.id);
    // Rename, update and remove each add one entry to the two before, which makes five. The last
    // one sees 3 - 1 = 2 presets.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4].first, 2u);
    EXPECT_EQ(seen[4].second, stored());
}

TEST_F(PresetStoreTest, StoredListRoundTripsWithNumericDates) {
    LookRecipe r = recipe(PhotoLook::riviera, 0.55, -0.25);
    r.adjustments = LookAdjustments{};
    r.adjustments->bloom = 12;
    store.add("Riviera", r);
    store.add("Plain", recipe(PhotoLook::cover, 0.7));
    const auto list = nlohmann::json::parse(stored());
    ASSERT_TRUE(list.is_array());
    EXPECT_TRUE(list[0]["createdAt"].is_number());
    // Absent adjustments leave no key at all, where a null would still count as contained.
    EXPECT_FALSE(list[1].contains("adjustments"));
    // The plain json type sorts its keys, so the text is parsed again as ordered_json to see the
    // order in which they were written.
    const auto ordered = nlohmann::ordered_json::parse(stored());
    std::vector<std::string> keys;
    for (const auto& [k, v] : ordered[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "look", "strength", "exposure", "adjustments", "createdAt"}));

    PresetStore reloaded(defaults);
    EXPECT_EQ(reloaded.presets(), store.presets());
}

TEST_F(PresetStoreTest, ImportKeepsIdentityAndNumbersNames) {
    UserPreset p = UserPreset::make("Twin", recipe(PhotoLook::mint, 0.5));
    // The same preset twice shows that an import does not drop duplicates: both keep their id and
    // creation date, and only the second name gets a number. Code that looks a preset up by id may
    // therefore meet two with the same one.
    const std::vector<UserPreset> twins = {p, p};
    EXPECT_EQ(store.importPresets(twins), 2u);
    EXPECT_EQ(announcements, 2);
    ASSERT_EQ(store.presets().size(), 2u);
    EXPECT_EQ(store.presets()[0].name, "Twin");
    EXPECT_EQ(store.presets()[1].name, "Twin 2");
    EXPECT_EQ(store.presets()[1].id, p.id);
    EXPECT_EQ(store.presets()[1].createdAt, p.createdAt);

    // An empty import returns 0 and sends no willChange.
    EXPECT_EQ(store.importPresets({}), 0u);
    EXPECT_EQ(announcements, 2);
}

TEST(PresetStoreLoadTest, UnreadableStoredListIsKeptAsideBeforeTheFirstSave) {
    const std::string valid =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Kept","look":"cover","strength":0.6,)"
        R"("exposure":0,"createdAt":700000000}])";
    // Loading is all or nothing. The last three lists are valid JSON arrays whose single preset
    // cannot be decoded, and each counts as unreadable just like text that is not JSON.
    // Adjustments of the wrong type are fatal here, while a recipe would simply drop them.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"not JSON", "{{ not json"},
        {"not an array", R"({"presets":[]})"},
        {"preset without createdAt",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A","look":"cover","strength":0.6,"exposure":0}])"},
        {"unknown look", R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A","look":"sepia2",)"
                         R"("strength":0.6,"exposure":0,"createdAt":1}])"},
        {"adjustments of the wrong type", R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A",)"
                                          R"("look":"cover","strength":0.6,"exposure":0,"adjustments":3,"createdAt":1}])"},
    };
    for (const auto& [what, value] : damaged) {
        InMemoryUserDefaults defaults;
        defaults.setData(PresetStore::kDefaultsKey, bytes(value));
        PresetStore store(defaults);
        EXPECT_TRUE(store.presets().empty()) << what;
        EXPECT_FALSE(defaults.has(PresetStore::kUnreadableKey)) << what;  // nothing written on load
        // The first save would overwrite the unreadable bytes, so they have to be copied to the
        // other key before it. That copy must match the old value byte for byte.
        store.add("New", LookRecipe{});
        EXPECT_EQ(text(defaults.getData(PresetStore::kUnreadableKey)), value) << what;
        // The main key now holds a proper list with just the new preset, so the next load works
        // again.
        EXPECT_EQ(nlohmann::json::parse(text(defaults.getData(PresetStore::kDefaultsKey))).size(), 1u) << what;
    }

    InMemoryUserDefaults defaults;
    defaults.setData(PresetStore::kDefaultsKey, bytes(valid));
    PresetStore store(defaults);
    ASSERT_EQ(store.presets().size(), 1u);
    // The stored number goes into Date directly, without the conversion from seconds since 1970
    // that the handoff record uses.
    EXPECT_EQ(store.presets()[0].createdAt, Date(700000000));
    EXPECT_EQ(store.presets()[0].adjustments, std::nullopt);
    store.add("New", LookRecipe{});
    // A list that loaded well leaves nothing to keep aside, so saving does not create the second
    // key.
    EXPECT_FALSE(defaults.has(PresetStore::kUnreadableKey));
}

}  // namespace
}  // namespace quorvel
