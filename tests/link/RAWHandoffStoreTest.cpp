/*
 * Drives the handoff store against real folders in a temporary root: listing items, loading one
 * with its original, and merging a recipe into an item. The store works in the background and
 * delivers through a manual executor, so the fixture starts an operation, waits for the store to
 * go idle and then drains the executor. Conflicting recipe versions come from a fake that the
 * tests fill by hand. Modification times decide which recipe wins, and exposures serve as markers
 * that tell the recipes apart. Many tests also compare files before and after, since a refused
 * operation must leave the folder as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/RAWHandoffStore.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/files/XdgFolders.hpp"
#include "support/FileModes.hpp"
#include "support/HandoffRecipes.hpp"
#include "support/TempFolder.hpp"
#include "support/TemporaryHome.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempFolder;
using testing::writeText;

// XDG_DATA_HOME points into a temporary home before GLib first reads it.
[[maybe_unused]] const auto& home = testing::temporaryHome();

// Given for links, files of the wrong kind, unsupported versions and unusable originals, as
// opposed to kUnreadable, which is for JSON that can't be decoded.
constexpr const char* kInvalid = "This iPhone handoff is incomplete or uses an unsupported format.";
constexpr const char* kUnavailable = "Handoff folder unavailable";
constexpr const char* kUnreadable = "The data couldn't be read because it isn't in the correct format.";

// Serves version files the test writes, as a sync service would list them.
class FakeConflictVersions final : public ConflictVersions {
public:
    // Keyed by the full path of an item's "recipe.json". The order of each list matters, because
    // ties between equal versions are settled by position.
    std::map<fs::path, std::vector<fs::path>> unresolved;

    std::vector<fs::path> unresolvedVersions(const fs::path& file) override {
        // find instead of operator[], so that asking about a file doesn't add an entry for it.
        const auto it = unresolved.find(file);
        return it == unresolved.end() ? std::vector<fs::path>{} : it->second;
    }
    // Drops just the listed paths and leaves the files on disk, so a version the store failed to
    // name stays unresolved and shows up in the counts.
    void markResolved(const fs::path& file, const std::vector<fs::path>& versions) override {
        auto& list = unresolved[file];
        std::erase_if(list, [&](const fs::path& v) { return std::count(versions.begin(), versions.end(), v) > 0; });
    }
};

Uuid uuid(unsigned n) { return testing::handoffID(n); }

// modifiedAt decides the merge; exposure is the mark by which a test recognizes the recipe that
// won.
RAWHandoffRecipe recipeAt(double modifiedAt, double exposure, std::string device = "iPhone") {
    return testing::handoffRecipeAt(modifiedAt, exposure, std::move(device));
}

RAWHandoffInfo infoAt(double capturedAt) {
    RAWHandoffInfo info;
    info.capturedAt = capturedAt;
    // The same name is used by writeItem for the original, so tests that damage or replace the
    // original refer to "IMG_0001.DNG" directly.
    info.originalFilename = "IMG_0001.DNG";
    info.format = CaptureFormat::bayerRAW;
    info.pixelWidth = 4032;
    return info;
}

// Directory iteration has no defined order, hence the sort. Hidden files are included, so a
// temporary file left behind by a write would show.
std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The store is given pointers to executor, defaults and versions. It is declared last and so
// destroyed first, while they still exist; root goes last of all.
class HandoffStoreTest : public ::testing::Test {
protected:
    TempFolder root;
    fs::path handoff = root / "Handoff";
    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    FakeConflictVersions versions;
    std::unique_ptr<RAWHandoffStore> store;

    void SetUp() override {
        fs::create_directory(handoff);
        // The setting names a folder inside the temporary root. Tests may change it afterwards on
        // the same store: the missing-folder test relies on the next operation seeing the new
        // value.
        defaults.setString(std::string(RAWHandoffStore::kFolderKey), handoff.string());
        store = std::make_unique<RAWHandoffStore>(RAWHandoffServices{&executor, &defaults, &versions});
    }

    // Runs one asynchronous operation to its end on the test thread. The callback captures a local
    // by reference, which holds because drain runs it before this function returns. T can't be
    // deduced from a lambda, so callers name it.
    template <class T>
    HandoffResult<T> await(const std::function<void(std::function<void(HandoffResult<T>)>)>& start) {
        std::optional<HandoffResult<T>> result;
        start([&](HandoffResult<T> r) { result.emplace(std::move(r)); });
        // Waiting comes first: the background work has to finish before its completion is sure to
        // be in the executor's queue. Draining earlier could find nothing to run.
        store->waitUntilIdle();
        executor.drain();
        if (!result) throw std::logic_error("no completion");
        return std::move(*result);
    }
    HandoffResult<HandoffListing> items() {
        return await<HandoffListing>([&](auto done) { store->items(std::move(done)); });
    }
    HandoffResult<LoadedHandoffItem> load(const Uuid& id) {
        return await<LoadedHandoffItem>([&](auto done) { store->loadItem(id, std::move(done)); });
    }
    HandoffResult<RAWHandoffRecipe> write(const RAWHandoffRecipe& recipe, const Uuid& id) {
        return await<RAWHandoffRecipe>([&](auto done) { store->writeRecipe(recipe, id, std::move(done)); });
    }

    // Item folders are named by the lower-case text of the id. The listing test uses the
    // upper-case form on purpose to get a folder that isn't accepted.
    fs::path folderOf(const Uuid& id) const { return handoff / id.lowercaseText(); }

    // A complete item: info, recipe (unless none) and a non-empty original.
    static void writeItem(const fs::path& folder, const RAWHandoffInfo& info,
                          std::optional<RAWHandoffRecipe> recipe = recipeAt(1000, 0.5)) {
        // An existing folder is reused, so writing the same id again restores its info, recipe and
        // original.
        fs::create_directories(folder);
        writeText(folder / "info.json", info.encoded());
        if (recipe) writeText(folder / "recipe.json", recipe->encoded());
        // Nine bytes; the load test checks that count, and an empty original would be refused.
        writeText(folder / info.originalFilename, "RAW bytes");
    }

    // Version files of the item's "recipe.json", listed unresolved in this order.
    void addVersions(const Uuid& id, const std::vector<RAWHandoffRecipe>& recipes) {
        // Outside the handoff folder, so version files don't appear among an item's own files when
        // its names are compared.
        const fs::path folder = root / "versions" / id.lowercaseText();
        fs::create_directories(folder);
        auto& list = versions.unresolved[folderOf(id) / "recipe.json"];
        for (const auto& r : recipes) {
            // Numbered by the list's current length: the first is v0.json, and a second call for
            // the same item carries on where the first ended.
            list.push_back(folder / ("v" + std::to_string(list.size()) + ".json"));
            writeText(list.back(), r.encoded());
        }
    }
    std::size_t unresolvedCount(const Uuid& id) { return versions.unresolvedVersions(folderOf(id) / "recipe.json").size(); }
};

std::vector<Uuid> idsOf(const HandoffListing& listing) {
    std::vector<Uuid> ids;
    for (const auto& item : listing.items) ids.push_back(item.id);
    return ids;
}

// Both valid items share a capture date, so the name decides their order. b is written first,
// which keeps creation order from giving the right answer by chance.
TEST_F(HandoffStoreTest, ListsValidItemsInNameOrderAndCountsUnreadableOnesAsPending) {
    const Uuid a = uuid(1), b = uuid(2), plainFile = uuid(3), noRecipe = uuid(4), upper = uuid(5), second = uuid(6);
    writeItem(folderOf(b), infoAt(5000));
    writeItem(folderOf(a), infoAt(5000));
    // The entries that must not be listed carry the later date 9000 where they have one, so one
    // let through by mistake would come out ahead of a and b.
    writeItem(handoff / "notes", infoAt(9000));
    writeItem(handoff / ".hidden", infoAt(9000));
    writeText(folderOf(plainFile), "not a folder");
    writeItem(folderOf(noRecipe), infoAt(9000), std::nullopt);
    writeItem(handoff / upper.text(), infoAt(9000));
    auto v2 = infoAt(9000);
    v2.version = 2;
    writeItem(folderOf(second), v2);

    const auto result = items();
    ASSERT_TRUE(result) << result.failure().description();
    EXPECT_EQ(idsOf(result.value()), (std::vector<Uuid>{a, b}));
    // Six entries besides a and b are kept out of the list, yet four count as pending: two of them
    // are passed over without being counted.
    EXPECT_EQ(result->pending, 4);
    EXPECT_EQ(result->items[0].info, infoAt(5000));
    EXPECT_EQ(result->items[0].edit, recipeAt(1000, 0.5));

    // Loading by id meets the same version check as listing, but reports it as an error.
    const auto loaded = load(second);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.failure().description(), kInvalid);
}

// Each row damages one complete item in one way. The listing as a whole must still succeed.
TEST_F(HandoffStoreTest, EveryDamagedItemIsPendingAndTheRestNewestFirst) {
    const fs::path elsewhere = root / "elsewhere";
    // A complete, valid item outside the handoff folder. Links point here, so a store that
    // followed one would find good data and list the item, which the count would reveal.
    writeItem(elsewhere, infoAt(1000));
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> damage;  // applied to a complete item
    };
    // The FIFO has no writer. An ordinary blocking open for reading would hang on it, so the store
    // has to recognize the file's kind without waiting.
    const Case cases[] = {
        {"info.json not JSON", [](const fs::path& f) { writeText(f / "info.json", "{\"version\":1,"); }},
        {"info.json without isSample",
         [](const fs::path& f) {
             // Removes a single key and keeps the JSON well formed, so the missing key is the
             // reason for the refusal.
             auto j = nlohmann::json::parse(readText(f / "info.json"));
             j.erase("isSample");
             writeText(f / "info.json", j.dump());
         }},
        {"info.json a folder", [](const fs::path& f) { fs::remove(f / "info.json"); fs::create_directory(f / "info.json"); }},
        {"info.json a FIFO", [](const fs::path& f) { fs::remove(f / "info.json"); ::mkfifo((f / "info.json").c_str(), 0644); }},
        {"info.json a link", [&](const fs::path& f) { fs::remove(f / "info.json"); fs::create_symlink(elsewhere / "info.json", f / "info.json"); }},
        {"recipe.json null", [](const fs::path& f) { writeText(f / "recipe.json", "null"); }},
        {"recipe.json damaged", [](const fs::path& f) { writeText(f / "recipe.json", "{\"recipe\":"); }},
        {"recipe.json a link", [&](const fs::path& f) { fs::remove(f / "recipe.json"); fs::create_symlink(elsewhere / "recipe.json", f / "recipe.json"); }},
        {"item folder a link", [&](const fs::path& f) { fs::remove_all(f); fs::create_directory_symlink(elsewhere, f); }},
        {"name leaving the folder",
         [](const fs::path& f) {
             auto info = infoAt(1000);
             // The name points to the handoff folder itself, one level above the item.
             info.originalFilename = "../IMG_0001.DNG";
             writeText(f / "info.json", info.encoded());
         }},
        {"capture in the year 10000", [](const fs::path& f) { writeText(f / "info.json", infoAt(253402300800000.0).encoded()); }},
        {"empty folder", [](const fs::path& f) { fs::remove_all(f); fs::create_directory(f); }},
    };
    // Damaged items take ids from 10 upwards, clear of the 1 and 2 used for the good ones.
    unsigned n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = folderOf(uuid(n++));
        writeItem(folder, infoAt(1000));
        c.damage(folder);
    }
    const Uuid older = uuid(1), newer = uuid(2);
    writeItem(folderOf(older), infoAt(1000));
    // The newer item has the higher id. Name order would give older first, so the expected result
    // proves that the date is compared before the name.
    writeItem(folderOf(newer), infoAt(2000.5));

    const auto result = items();
    ASSERT_TRUE(result) << result.failure().description();
    EXPECT_EQ(idsOf(result.value()), (std::vector<Uuid>{newer, older}));
    EXPECT_EQ(result->pending, static_cast<int>(std::size(cases)));
}

// Listing applies a preview of the merge: it shows the latest recipe but neither writes it nor
// marks a version resolved.
TEST_F(HandoffStoreTest, ListingShowsTheNewestVersionAndResolvesNothing) {
    struct Case {
        const char* label;
        std::vector<double> versionTimes;
        double shownExposure;  // the file's is 0, version i's is i + 1
    };
    // A version must be strictly later to replace what is shown. With the file at 100 and versions
    // at 150, 300 and 200, version 1 wins and its exposure 2 is shown. With 200 and 200, the first
    // stays, giving 1; writeRecipe settles the same tie the other way.
    const Case cases[] = {
        {"no versions", {}, 0},
        {"version equal to the file: the file", {100}, 0},
        {"later version", {200}, 1},
        {"earlier version", {50}, 0},
        {"two equal later versions: the first", {200, 200}, 1},
        {"the latest of three", {150, 300, 200}, 2},
    };
    unsigned n = 10;
    for (const auto& c : cases) {
        const Uuid id = uuid(n++);
        // n has already been incremented here, so each item gets its own capture date, one above
        // its id's number.
        writeItem(folderOf(id), infoAt(n), recipeAt(100, 0));
        std::vector<RAWHandoffRecipe> recipes;
        for (std::size_t i = 0; i < c.versionTimes.size(); ++i)
            recipes.push_back(recipeAt(c.versionTimes[i], static_cast<double>(i + 1)));
        addVersions(id, recipes);
    }
    // Id 12 is the "later version" row. Its file differs from the recipe shown for it, so a
    // listing that wrote its choice back would change these bytes.
    const auto before = readText(folderOf(uuid(12)) / "recipe.json");
    const auto result = items();
    ASSERT_TRUE(result) << result.failure().description();
    ASSERT_EQ(result->items.size(), std::size(cases));
    // Starts over at 10, so the second pass meets the same ids as the first.
    n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Uuid id = uuid(n++);
        // Looked up by id because the listing comes newest first, the reverse of the order of the
        // rows.
        const auto it = std::find_if(result->items.begin(), result->items.end(), [&](const auto& i) { return i.id == id; });
        ASSERT_NE(it, result->items.end());
        EXPECT_EQ(it->edit.recipe.exposure, c.shownExposure);
        EXPECT_EQ(unresolvedCount(id), c.versionTimes.size());
    }
    EXPECT_EQ(readText(folderOf(uuid(12)) / "recipe.json"), before);
}

// Every candidate competes: the new recipe, the file and all unresolved versions. The winner is
// both returned and left in "recipe.json".
TEST_F(HandoffStoreTest, WriteRecipeMergesByTimeAndResolvesEveryVersion) {
    // Exposures: the new recipe 9, "recipe.json" 0, version i: i + 1.
    struct Case {
        const char* label;
        double newAt;
        std::optional<double> fileAt;
        std::vector<double> versionTimes;
        double winner;
    };
    // The new recipe must be strictly later than the file to replace it, while a version also wins
    // when it is equal. For new 200, file 100 and version 200, the new recipe beats the file and
    // the version then beats the new recipe, so exposure 1 remains. Of two versions at 200, the
    // later in the list wins, giving 2.
    const Case cases[] = {
        {"equal to the file keeps the file", 100, 100, {}, 0},
        {"strictly newer is written", 100.001, 100, {}, 9},
        {"older keeps the file", 50, 100, {}, 0},
        {"without recipe.json the new one", 100, std::nullopt, {}, 9},
        {"a later version wins", 150, 100, {200}, 1},
        {"a version equal to the new one wins", 200, 100, {200}, 1},
        {"a version equal to the file wins", 50, 100, {100}, 1},
        {"newer than every version", 300, 100, {200, 250}, 9},
        {"of equal versions the last", 100, 100, {200, 200}, 2},
        {"an older version loses", 150, 100, {120}, 9},
    };
    unsigned n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Uuid id = uuid(n++);
        // Without a file time the item has no "recipe.json" at all. That isn't an error here: the
        // new recipe is simply written.
        writeItem(folderOf(id), infoAt(1000), c.fileAt ? std::optional(recipeAt(*c.fileAt, 0)) : std::nullopt);
        std::vector<RAWHandoffRecipe> recipes;
        for (std::size_t i = 0; i < c.versionTimes.size(); ++i)
            recipes.push_back(recipeAt(c.versionTimes[i], static_cast<double>(i + 1)));
        addVersions(id, recipes);
        // Finds the files through the unresolved list, so it has to run before the write, which
        // empties that list. Afterwards the test rebuilds the paths from their numbers.
        const auto versionTexts = [&] {
            std::vector<std::string> texts;
            for (const auto& v : versions.unresolvedVersions(folderOf(id) / "recipe.json")) texts.push_back(readText(v));
            return texts;
        };
        const auto versionsBefore = versionTexts();

        const auto mac = recipeAt(c.newAt, 9, "Mac");
        const auto result = write(mac, id);
        ASSERT_TRUE(result) << result.failure().description();
        EXPECT_EQ(result->recipe.exposure, c.winner);
        // The result and the file must agree even when the new recipe lost, since a caller goes on
        // working with what was returned.
        EXPECT_EQ(RAWHandoffRecipe::decode(readText(folderOf(id) / "recipe.json")), result.value());
        if (c.winner == 9) {
            // Compares the whole recipe, including the device name "Mac", which the other
            // candidates don't carry.
            EXPECT_EQ(result.value(), mac);
        }
        // Versions are resolved whoever wins, including those that lost to the file or to the new
        // recipe.
        EXPECT_EQ(unresolvedCount(id), 0u);
        // The version files themselves are left as they were.
        std::vector<std::string> after;
        const fs::path vf = root / "versions" / id.lowercaseText();
        for (std::size_t i = 0; i < versionsBefore.size(); ++i)
            after.push_back(readText(vf / ("v" + std::to_string(i) + ".json")));
        EXPECT_EQ(after, versionsBefore);
        // The exact list of names shows that no temporary or lock file stays in the item folder.
        EXPECT_EQ(sortedNames(folderOf(id)), (std::vector<std::string>{"IMG_0001.DNG", "info.json", "recipe.json"}));
    }
}

// Everything the merge needs is read before anything changes, so one unreadable input stops it
// with the file, the names and the unresolved versions as they were.
TEST_F(HandoffStoreTest, AFailureBeforeTheWriteLeavesRecipeAndVersionsUntouched) {
    struct Case {
        const char* label;
        std::function<void(const Uuid&)> setUp;
        std::string failure;
    };
    // The damaged version is dated 50 and would have lost anyway, yet it still blocks the write.
    // The linked version points to the item's own valid recipe, so being a link is the reason for
    // its refusal. The last row is well-formed JSON that lacks required keys.
    const Case cases[] = {
        {"damaged version", [&](const Uuid& id) { addVersions(id, {recipeAt(50, 1)}); writeText(versions.unresolved[folderOf(id) / "recipe.json"][0], "[1,"); }, kUnreadable},
        {"version is a link",
         [&](const Uuid& id) {
             addVersions(id, {recipeAt(50, 1)});
             const auto v = versions.unresolved[folderOf(id) / "recipe.json"][0];
             fs::remove(v);
             fs::create_symlink(folderOf(id) / "recipe.json", v);
         },
         kInvalid},
        {"recipe.json holds null", [&](const Uuid& id) { writeText(folderOf(id) / "recipe.json", "null"); }, kUnreadable},
        {"recipe.json damaged", [&](const Uuid& id) { writeText(folderOf(id) / "recipe.json", "{\"recipe\":{}}"); }, kUnreadable},
    };
    unsigned n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Uuid id = uuid(n++);
        writeItem(folderOf(id), infoAt(1000), recipeAt(100, 0));
        // The damage comes first, so the snapshots below record the damaged state that the write
        // has to preserve.
        c.setUp(id);
        const auto bytes = readText(folderOf(id) / "recipe.json");
        const auto names = sortedNames(folderOf(id));
        const auto listed = versions.unresolvedVersions(folderOf(id) / "recipe.json").size();

        const auto result = write(recipeAt(500, 9, "Mac"), id);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().description(), c.failure);
        EXPECT_EQ(readText(folderOf(id) / "recipe.json"), bytes);
        EXPECT_EQ(sortedNames(folderOf(id)), names);
        EXPECT_EQ(unresolvedCount(id), listed);
    }

    // A failed rename: the old file stays, no temporary file is left.
    const Uuid id = uuid(30);
    writeItem(folderOf(id), infoAt(1000), recipeAt(100, 0));
    addVersions(id, {recipeAt(50, 1)});
    const auto bytes = readText(folderOf(id) / "recipe.json");
    // Declared outside the block, so the result outlives the injected fault and the checks run
    // after the fault is gone.
    std::optional<HandoffResult<RAWHandoffRecipe>> result;
    {
        // Lets the merge get as far as moving the new file into place and fails that step with
        // EIO.
        ScopedFileFault fault(FileFaultPoint::Rename, EIO);
        result.emplace(write(recipeAt(500, 9, "Mac"), id));
    }
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->failure().description(), "Input/output error");
    EXPECT_EQ(readText(folderOf(id) / "recipe.json"), bytes);
    EXPECT_EQ(sortedNames(folderOf(id)), (std::vector<std::string>{"IMG_0001.DNG", "info.json", "recipe.json"}));
    // Versions are marked resolved after the rename has succeeded. In the other order a failed
    // write would lose track of a recipe that was not yet merged.
    EXPECT_EQ(unresolvedCount(id), 1u);
}

TEST_F(HandoffStoreTest, APlaceholderOfAnUndownloadedRecipeBlocksTheWrite) {
    const Uuid id = uuid(1);
    writeItem(folderOf(id), infoAt(1000), std::nullopt);
    // The merge test shows that a missing "recipe.json" normally lets the new recipe through. The
    // placeholder means one exists that isn't downloaded yet, so writing now would skip a
    // comparison with it.
    writeText(folderOf(id) / ".recipe.json.icloud", "");
    const auto result = write(recipeAt(500, 9, "Mac"), id);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().description(), "No such file or directory");
    EXPECT_FALSE(fs::exists(folderOf(id) / "recipe.json"));
}

// Every object's keys in ascending byte order, at every depth.
bool keysSorted(const nlohmann::ordered_json& j) {
    if (j.is_object()) {
        std::string previous;
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            // first is needed because an empty first key is not greater than the empty starting
            // value and would be rejected.
            if (!first && !(previous < it.key())) return false;
            previous = it.key();
            first = false;
            if (!keysSorted(it.value())) return false;
        }
    } else if (j.is_array()) {
        for (const auto& e : j)
            if (!keysSorted(e)) return false;
    }
    return true;
}

TEST_F(HandoffStoreTest, TheWrittenRecipeReadsBackExactlyWithSortedKeys) {
    const Uuid id = uuid(1);
    // Dated 1, so the recipe written below is certain to win.
    writeItem(folderOf(id), infoAt(1000), recipeAt(1, 0));
    // Mode 0600 is narrower than what a new file usually gets. The check at the end shows that
    // replacing the file keeps the mode of the old one.
    fs::permissions(folderOf(id) / "recipe.json", fs::perms::owner_read | fs::perms::owner_write);

    // This fraction has no exact binary form, so the time survives only if the text holds enough
    // digits to give back the same double.
    auto mac = recipeAt(1714564800123.4567, 0.75, std::string(RAWHandoffRecipe::macDeviceName));
    LookAdjustments adjustments;
    adjustments.contrast = 12;
    UserMask mask;
    mask.id = uuid(7);
    mask.kind = UserMaskKind::linearGradient;
    mask.exposure = -0.5;
    // A mask inside an array inside adjustments gives the key check objects at several depths,
    // including some reached through an array.
    adjustments.masks = std::vector<UserMask>{mask};
    mac.recipe.adjustments = adjustments;

    const auto result = write(mac, id);
    ASSERT_TRUE(result) << result.failure().description();
    EXPECT_EQ(result.value(), mac);
    const std::string text = readText(folderOf(id) / "recipe.json");
    const auto back = RAWHandoffRecipe::decode(text);
    EXPECT_EQ(back, mac);
    // Compares the bits themselves, a stricter test than equality of doubles, which treats 0.0 and
    // -0.0 as the same.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.modifiedAt), std::bit_cast<std::uint64_t>(mac.modifiedAt));
    const auto j = nlohmann::ordered_json::parse(text);
    EXPECT_TRUE(keysSorted(j)) << text;
    EXPECT_TRUE(j["recipe"]["adjustments"]["masks"][0].is_object());
    EXPECT_EQ(j["sourceDeviceName"], "Mac");
    EXPECT_NE(text.find("\n  "), std::string::npos) << "pretty-printed";
    EXPECT_EQ(testing::modeOf(folderOf(id) / "recipe.json"), 0600u);
}

TEST_F(HandoffStoreTest, LoadItemReadsTheItemAfreshWithItsOriginal) {
    const Uuid id = uuid(1);
    writeItem(folderOf(id), infoAt(1000));
    // Replaces the recipe that writeItem put there. The load must return this one, at 2000 with
    // exposure 1.5.
    writeText(folderOf(id) / "recipe.json", recipeAt(2000, 1.5).encoded());
    const auto loaded = load(id);
    ASSERT_TRUE(loaded) << loaded.failure().description();
    EXPECT_EQ(loaded->item.id, id);
    EXPECT_EQ(loaded->item.edit, recipeAt(2000, 1.5));
    ASSERT_TRUE(loaded->original);
    EXPECT_EQ(loaded->original->byteCount(), 9);
    EXPECT_EQ(readText(loaded->original->path()), "RAW bytes");
    // The import copies the file that was checked, even when another takes its name meanwhile.
    fs::remove(folderOf(id) / "IMG_0001.DNG");
    // The name now belongs to a different file, because the old one was removed first. Overwriting
    // in place would have changed the very file that was loaded.
    writeText(folderOf(id) / "IMG_0001.DNG", "other bytes");
    EXPECT_EQ(readText(loaded->original->path()), "RAW bytes");
}

TEST_F(HandoffStoreTest, OriginalsAreSizedNotReadAndOverOneGibibyteRefused) {
    // Sparse files: the sizes cost no disk and, read whole, would cost a gibibyte of memory.
    const struct {
        const char* label;
        std::uintmax_t size;
        bool loads;
    } cases[] = {{"exactly 1 GiB", std::uintmax_t{1} << 30, true}, {"one byte more", (std::uintmax_t{1} << 30) + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Uuid id = uuid(1);
        writeItem(folderOf(id), infoAt(1000));
        // Grows the nine-byte original to the wanted size. The same id serves both rows because
        // writeItem first puts the small file back.
        fs::resize_file(folderOf(id) / "IMG_0001.DNG", c.size);
        const auto loaded = load(id);
        if (c.loads) {
            ASSERT_TRUE(loaded) << loaded.failure().description();
            EXPECT_EQ(loaded->original->byteCount(), static_cast<std::int64_t>(c.size));
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.failure().fileSystemError(), std::errc::file_too_large);
        }
    }
}

TEST_F(HandoffStoreTest, LinksAndFilesOfTheWrongKindAreInvalidItems) {
    const fs::path elsewhere = root / "elsewhere";
    // A valid target again: a link that was followed would load without error, so the refusal has
    // to come from the link itself.
    writeItem(elsewhere, infoAt(1000));
    const auto relink = [&](const fs::path& f, const char* name) {
        fs::remove(f / name);
        fs::create_symlink(elsewhere / name, f / name);
    };
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> damage;
        bool writeRefused;  // writeRecipe fails too
    };
    // Rows marked true also try a write, since the item folder and "recipe.json" are what a merge
    // works on. For the rest no write is attempted, and the test checks loading alone.
    const Case cases[] = {
        {"item folder a link", [&](const fs::path& f) { fs::remove_all(f); fs::create_directory_symlink(elsewhere, f); }, true},
        {"recipe.json a link", [&](const fs::path& f) { relink(f, "recipe.json"); }, true},
        {"original a link", [&](const fs::path& f) { relink(f, "IMG_0001.DNG"); }, false},
        {"info.json a link", [&](const fs::path& f) { relink(f, "info.json"); }, false},
        {"original of zero bytes", [](const fs::path& f) { writeText(f / "IMG_0001.DNG", ""); }, false},
        {"original a FIFO", [](const fs::path& f) { fs::remove(f / "IMG_0001.DNG"); ::mkfifo((f / "IMG_0001.DNG").c_str(), 0644); }, false},
        {"original a folder", [](const fs::path& f) { fs::remove(f / "IMG_0001.DNG"); fs::create_directory(f / "IMG_0001.DNG"); }, false},
    };
    const std::string elsewhereRecipe = readText(elsewhere / "recipe.json");
    unsigned n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Uuid id = uuid(n++);
        writeItem(folderOf(id), infoAt(1000));
        c.damage(folderOf(id));
        const auto loaded = load(id);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.failure().description(), kInvalid);
        if (c.writeRefused) {
            const auto written = write(recipeAt(5000, 9, "Mac"), id);
            ASSERT_FALSE(written);
            EXPECT_EQ(written.failure().description(), kInvalid);
        }
    }
    // The attempted writes carried the later date 5000. Had one gone through a link, the recipe
    // outside the handoff folder would now be different.
    EXPECT_EQ(readText(elsewhere / "recipe.json"), elsewhereRecipe);
    EXPECT_EQ(sortedNames(elsewhere), (std::vector<std::string>{"IMG_0001.DNG", "info.json", "recipe.json"}));
}

// All three operations must report the same failure, and none may create the folder to help
// itself.
TEST_F(HandoffStoreTest, AMissingHandoffFolderFailsEveryOperationAndCreatesNothing) {
    struct Case {
        const char* label;
        std::optional<fs::path> setting;  // none: the default folder
        fs::path untouched;               // must not come into being
    };
    writeText(root / "plain", "a file");
    // The rows reuse one store and change just the setting between them. Without a setting the
    // default lies under the data home, which must not exist beforehand, so no test in this
    // process may create it earlier.
    const Case cases[] = {
        {"setting names a missing folder", root / "missing" / "Handoff", root / "missing"},
        {"setting names a file", root / "plain", root / "plain" / "x"},
        {"setting is relative", fs::path("Handoff"), root / "x"},
        {"default folder", std::nullopt, XdgFolders::dataHome()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.setting) defaults.setString(std::string(RAWHandoffStore::kFolderKey), c.setting->string());
        else defaults.remove(RAWHandoffStore::kFolderKey);
        if (!c.setting) {
            EXPECT_EQ(store->handoffFolderLocation(), XdgFolders::dataHome() / "Quorvel" / "Handoff");
        }
        // Checked up front, because the same check after the operations would mean nothing if the
        // path had existed all along.
        ASSERT_FALSE(fs::exists(c.untouched));

        const auto listed = items();
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.failure().description(), kUnavailable);
        EXPECT_EQ(listed.failure().handoffError(), HandoffError::unavailable);
        const auto loaded = load(uuid(1));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.failure().description(), kUnavailable);
        const auto written = write(recipeAt(1, 0, "Mac"), uuid(1));
        ASSERT_FALSE(written);
        EXPECT_EQ(written.failure().description(), kUnavailable);
        EXPECT_FALSE(fs::exists(c.untouched));
    }
}

// The handoff folder is there but the item is gone. The write must fail instead of bringing back a
// folder with nothing but a recipe in it.
TEST_F(HandoffStoreTest, WriteRecipeForARemovedItemFolderWritesNothing) {
    const Uuid id = uuid(1);
    writeItem(folderOf(id), infoAt(1000));
    fs::remove_all(folderOf(id));
    const auto result = write(recipeAt(1, 0, "Mac"), id);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().kind(), HandoffFailure::Kind::fileSystem);
    EXPECT_EQ(result.failure().description(), "No such file or directory");
    EXPECT_TRUE(fs::is_empty(handoff));
}

// Whether /proc/locks shows a flock request waiting on the file with this inode.
bool flockWaitsOn(ino_t inode) {
    const std::string locks = readText("/proc/locks");
    // The inode stands last in a colon-separated field and is followed by a space. For inode 42
    // the search text is ":42 ", which matches neither 142 nor 420.
    const std::string suffix = ":" + std::to_string(inode) + " ";
    std::size_t start = 0;
    while (start < locks.size()) {
        // Without a final newline find gives npos, and min turns that into the end of the text.
        const std::size_t end = std::min(locks.find('\n', start), locks.size());
        const std::string line = locks.substr(start, end - start);
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(suffix) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

// Proves that the merge reads the recipe after it has the lock. Reading earlier would see time 100
// and put its own recipe from 200 over the one from 300.
TEST_F(HandoffStoreTest, AMergeWaitsForAnotherProcessHoldingTheItemFolder) {
    const Uuid id = uuid(1);
    writeItem(folderOf(id), infoAt(1000), recipeAt(100, 0));
    // Another process's merge: an exclusive lock on the item folder through its own descriptor.
    const int other = ::open(folderOf(id).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A flock belongs to the open file description, not to the process. This descriptor therefore
    // blocks the store's own, although both live in the same process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(other, &st), 0);

    std::optional<HandoffResult<RAWHandoffRecipe>> result;
    // Called directly, since write() would wait for the store to go idle while this thread still
    // holds the lock that the store is waiting for.
    store->writeRecipe(recipeAt(200, 9, "Mac"), id, [&](HandoffResult<RAWHandoffRecipe> r) { result.emplace(std::move(r)); });
    bool waiting = false;
    // Polls for at least ten seconds in all, one millisecond at a time, and stops as soon as the
    // request is seen waiting.
    for (int i = 0; i < 10000 && !waiting; ++i) {
        waiting = flockWaitsOn(st.st_ino);
        if (!waiting) ::usleep(1000);
    }
    // EXPECT and not ASSERT: returning here would leave the lock held and the callback pointing at
    // a local that is gone.
    EXPECT_TRUE(waiting) << "writeRecipe never waited for the lock";
    // The other process writes a newer recipe before it lets go; the merge must see it.
    writeText(folderOf(id) / "recipe.json", recipeAt(300, 3).encoded());
    ::flock(other, LOCK_UN);
    ::close(other);

    store->waitUntilIdle();
    executor.drain();
    ASSERT_TRUE(result && *result);
    // 300 is later than 200, so the other process's recipe wins, is returned and stays in the
    // file.
    EXPECT_EQ(result->value(), recipeAt(300, 3));
    EXPECT_EQ(RAWHandoffRecipe::decode(readText(folderOf(id) / "recipe.json")), recipeAt(300, 3));
}

}  // namespace
}  // namespace quorvel
