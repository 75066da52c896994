/*
 * Runs the model's handoff commands against a real store on a temporary folder and checks the item
 * list, catalog, recipe files and messages they leave. A test builds a World, writes item folders
 * as the phone would, calls a command and then settle(), because the store does its work apart and
 * posts completions to the manual executor. Until then the busy flags stay set and results are not
 * visible. Recipe edits in the catalog travel the other way, after a delay that the tests pass by
 * advancing the executor's clock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "link/RAWHandoffStore.hpp"
#include "support/HandoffRecipes.hpp"
#include "support/TempFolder.hpp"
#include "support/TemporaryHome.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::day;
using testing::ModelHarness;
using testing::readText;
using testing::TempFolder;
using testing::TestCatalog;
using testing::writeText;

// The default library lives in this temporary home; every world starts it afresh.
[[maybe_unused]] const auto& home = testing::temporaryHome();

constexpr const char* kDownloading = "Some iPhone photos are still downloading. Refresh shortly.";

// Counts the store's reads of recipe files: one per listed, loaded or written item.
class CountingVersions final : public ConflictVersions {
public:
    int calls = 0;
    // Reports no conflicting versions, so the recipe file itself is the only one the store has to
    // consider.
    std::vector<fs::path> unresolvedVersions(const fs::path&) override {
        ++calls;
        return {};
    }
    void markResolved(const fs::path&, const std::vector<fs::path>&) override {}
};

Uuid uuid(unsigned n) { return testing::handoffID(n); }

RAWHandoffRecipe recipeAt(double modifiedAt, double exposure, std::string device = "iPhone") {
    return testing::handoffRecipeAt(modifiedAt, exposure, std::move(device));
}

// In milliseconds. Items are captured at this time or one or two seconds later, so they all belong
// to the same day folder while their order stays clear.
const double kMay10 = day(2025, 5, 10).millisecondsSince1970();

// A model without "libraryPath" on a fresh default library, with a real store on a temporary
// handoff folder.
struct World {
    ModelHarness h;
    TempFolder root;
    // Built from `root`, which therefore has to be declared before it.
    fs::path handoff = root / "Handoff";
    CountingVersions versions;
    std::shared_ptr<RAWHandoffStore> store;

    World() {
        fs::create_directory(handoff);
        // The folder and its entry in the defaults are in place before the store is built on those
        // defaults.
        h.defaults.setString(std::string(RAWHandoffStore::kFolderKey), handoff.string());
        store = std::make_shared<RAWHandoffStore>(RAWHandoffServices{&h.executor, &h.defaults, &versions});
        AppModelEnvironment env = h.environment();
        // The harness puts a recorder here. It is taken out so that edits go through the real
        // store and end up in files.
        env.writeHandoffRecipe = {};
        env.handoffStore = store;
        h.model = std::make_unique<AppModel>(std::move(env));
        // The model knows where its library is, so it is built first. All worlds share one home,
        // so what the previous one left is deleted before launch().
        fs::remove_all(model().catalog().libraryURL());
        model().launch();
    }

    // The model and the store go before the executor, defaults and versions they use.
    ~World() {
        // `h` is declared first and would be destroyed last, and the model with it, after the
        // store and `versions`. Hence the explicit order.
        h.model.reset();
        store.reset();
    }

    AppModel& model() { return *h.model; }
    Catalog& catalog() { return h.model->catalog(); }

    // Runs the store's work and the completions it posts, until both are quiet.
    void settle() {
        // A completion may give the store new work, and that work may post again. The loop ends
        // only when a drain after an idle store ran nothing.
        do store->waitUntilIdle();
        while (h.executor.drain() > 0);
    }

    fs::path folderOf(const Uuid& id) const { return handoff / id.lowercaseText(); }
    fs::path recipeFile(const Uuid& id) const { return folderOf(id) / "recipe.json"; }

    void writeItem(const Uuid& id, double capturedAt, const RAWHandoffRecipe& recipe,
                   const std::string& name = "IMG_0001.DNG", const std::string& bytes = "RAW bytes") {
        RAWHandoffInfo info;
        info.capturedAt = capturedAt;
        info.originalFilename = name;
        info.format = CaptureFormat::bayerRAW;
        // The height is left unset, which the import test finds again as 0.
        info.pixelWidth = 4032;
        fs::create_directories(folderOf(id));
        writeText(folderOf(id) / "info.json", info.encoded());
        writeText(recipeFile(id), recipe.encoded());
        writeText(folderOf(id) / name, bytes);
    }
    // An item folder whose "info.json" has not arrived yet.
    void writeUnreadableItem(const Uuid& id) {
        // The recipe alone is not enough: without "info.json" the item cannot be listed and counts
        // as still downloading.
        fs::create_directories(folderOf(id));
        writeText(recipeFile(id), recipeAt(1000, 0).encoded());
    }

    // A library photo that came through the handoff (or not, without a time).
    void addLibraryPhoto(const Uuid& id, std::optional<double> handoffAt, double exposure) {
        CatalogPhoto p = TestCatalog::photo("IMG_" + id.lowercaseText().substr(0, 8) + ".DNG");
        p.id = id;
        p.handoffModifiedAt = handoffAt;
        // Only the recipe is taken. Its time of 0 is dropped, because `handoffAt` decides how the
        // photo compares with the phone.
        p.recipe = recipeAt(0, exposure).recipe;
        catalog().addPhotos({p}, Uuid::random(), false);
    }

    std::vector<Uuid> itemIDs() {
        std::vector<Uuid> ids;
        for (const auto& item : model().handoffItems()) ids.push_back(item.id);
        return ids;
    }
    std::vector<Uuid> thumbnailIDs() {
        std::vector<Uuid> ids;
        // Joins all requests into one list, so tests compare the photos and their order but not
        // the batches.
        for (const auto& request : h.thumbnailRequests) ids.insert(ids.end(), request.begin(), request.end());
        return ids;
    }
};

TEST(AppModelHandoffTest, RefreshListsNewItemsAndMergesRecipesByTime) {
    const Uuid a = uuid(1), b = uuid(2), lib = uuid(3);
    struct Case {
        const char* label;
        // The library photo `lib`: its handoff time (none: not linked) and exposure.
        std::optional<double> libraryAt;
        double libraryExposure;
        // The phone's recipe of `lib`.
        RAWHandoffRecipe phone;
        bool unreadableItem;
        // Expected afterwards.
        double exposure;
        std::optional<double> handoffAt;
        bool thumbnail;
        std::optional<RAWHandoffRecipe> written;  // none: "recipe.json" untouched
        const char* message;
    };
    // The later time wins. Phone at 2000 against library at 1000 gives the photo 0.7 and the time
    // 2000, with a new thumbnail. Library at 3000 against phone at 2000 rewrites the file with 0.2
    // and 3000. At equal times the phone's recipe wins if it differs, and nothing happens if it is
    // the same. A photo without a handoff time is left alone in both directions.
    const std::vector<Case> cases = {
        {"phone newer", 1000, 0.1, recipeAt(2000, 0.7), false, 0.7, 2000, true, std::nullopt, nullptr},
        {"equal time, different recipe", 2000, 0.1, recipeAt(2000, 0.7), false, 0.7, 2000, true, std::nullopt, nullptr},
        {"Mac newer", 3000, 0.2, recipeAt(2000, 0.7), false, 0.2, 3000, false, recipeAt(3000, 0.2, "Mac"), nullptr},
        {"equal time and recipe", 2000, 0.7, recipeAt(2000, 0.7), false, 0.7, 2000, false, std::nullopt, nullptr},
        {"not linked", std::nullopt, 0.1, recipeAt(2000, 0.7), true, 0.1, std::nullopt, false, std::nullopt, kDownloading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        World w;
        w.writeItem(a, kMay10, recipeAt(1000, 0));
        w.writeItem(b, kMay10 + 1000, recipeAt(1000, 0));
        w.writeItem(lib, kMay10 + 2000, c.phone);
        if (c.unreadableItem) w.writeUnreadableItem(uuid(4));
        w.addLibraryPhoto(lib, c.libraryAt, c.libraryExposure);
        // Read before the refresh, so rows without a write can compare the file byte for byte.
        const std::string fileBefore = readText(w.recipeFile(lib));
        // An old message must not outlive the refresh: it is cleared, or replaced by the download
        // text.
        w.model().setHandoffMessage("earlier");

        w.model().refreshHandoff();
        EXPECT_TRUE(w.model().handoffRefreshing());
        w.settle();

        EXPECT_FALSE(w.model().handoffRefreshing());
        EXPECT_EQ(w.itemIDs(), (std::vector<Uuid>{b, a}));  // newest first, library photo left out
        EXPECT_EQ(w.model().handoffItemsModel()->rowCount(), 2);
        EXPECT_EQ(w.model().handoffMessage(), c.message ? OptionalText(c.message) : std::nullopt);
        const auto photo = w.catalog().photo(lib);
        EXPECT_EQ(photo->recipe.exposure, c.exposure);
        EXPECT_EQ(photo->handoffModifiedAt, c.handoffAt);
        EXPECT_EQ(w.thumbnailIDs(), c.thumbnail ? std::vector<Uuid>{lib} : std::vector<Uuid>{});
        if (c.written) {
            EXPECT_EQ(RAWHandoffRecipe::decode(readText(w.recipeFile(lib))), *c.written);
            // Taken from the JSON itself, so the device name is checked without relying on
            // decode().
            EXPECT_EQ(nlohmann::json::parse(readText(w.recipeFile(lib)))["sourceDeviceName"], "Mac");
        } else {
            EXPECT_EQ(readText(w.recipeFile(lib)), fileBefore);
        }
    }
}

// One World goes through four stages, each starting from the list and message the last one left.
TEST(AppModelHandoffTest, RefreshMessagesAndGuards) {
    World w;
    const Uuid a = uuid(1), pending = uuid(2);
    w.writeItem(a, kMay10, recipeAt(1000, 0));
    w.writeUnreadableItem(pending);

    // A second refresh while one waits on the store returns at once: one listing only.
    w.model().refreshHandoff();
    w.model().refreshHandoff();
    w.settle();
    // Only `a` has its recipe read in a listing, since the other item has no "info.json". A second
    // listing would have made this 2.
    EXPECT_EQ(w.versions.calls, 1);
    EXPECT_EQ(w.itemIDs(), std::vector<Uuid>{a});
    EXPECT_EQ(w.model().handoffMessage(), OptionalText(kDownloading));

    // Once the item is readable the next refresh clears the text.
    fs::remove_all(w.folderOf(pending));
    w.model().refreshHandoff();
    w.settle();
    EXPECT_EQ(w.model().handoffMessage(), std::nullopt);

    // A missing folder keeps the list.
    fs::remove_all(w.handoff);
    w.model().refreshHandoff();
    w.settle();
    EXPECT_FALSE(w.model().handoffRefreshing());
    EXPECT_EQ(w.model().handoffMessage(), OptionalText("Handoff folder unavailable"));
    EXPECT_EQ(w.itemIDs(), std::vector<Uuid>{a});

    // With "libraryPath" set nothing changes.
    w.model().setHandoffMessage("kept");
    // Set long after launch, and still obeyed: the refresh looks at the defaults when it is called
    // and does not even start.
    w.h.defaults.setString("libraryPath", (w.root / "Other").string());
    w.model().refreshHandoff();
    EXPECT_FALSE(w.model().handoffRefreshing());
    w.settle();
    EXPECT_EQ(w.model().handoffMessage(), OptionalText("kept"));
    EXPECT_EQ(w.itemIDs(), std::vector<Uuid>{a});
}

TEST(AppModelHandoffTest, ImportAddsPhotosWithoutReplacingFiles) {
    const Uuid a = uuid(1), b = uuid(2), broken = uuid(3), inLibrary = uuid(4), unknown = uuid(5), c = uuid(6);
    const std::string invalid =
        "Some photos couldn't be imported: This iPhone handoff is incomplete or uses an unsupported format.";
    struct Case {
        const char* label;
        std::vector<Uuid> ids;
        std::vector<std::string> stored;  // file names in the day folder, in import order
        std::vector<Uuid> itemsAfter;
        std::string message;
    };
    // In the first row `a` is imported once although named twice. `b` has the same name and day,
    // so its file gets "-2", and success leaves the old message. In the second row an id that was
    // never listed fails like the broken item. In the third the failure does not stop `c`, which
    // comes after it. Failed items stay in the list.
    const std::vector<Case> cases = {
        {"same name and day, one id twice", {a, a, b}, {"IMG_0001.DNG", "IMG_0001-2.DNG"}, {c, broken}, "earlier"},
        {"every load fails", {broken, unknown}, {}, {c, b, a, broken}, invalid},
        {"library photo skipped, failure kept first", {inLibrary, broken, c}, {"IMG_0002.DNG"}, {b, a, broken}, invalid},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        World w;
        const RAWHandoffRecipe phone = recipeAt(1234.5, 0.3);
        w.writeItem(a, kMay10, phone);
        w.writeItem(b, kMay10 + 1000, phone);
        w.writeItem(c, kMay10 + 2000, phone, "IMG_0002.DNG");
        w.writeItem(broken, kMay10, phone, "IMG_0003.DNG", "");  // zero-byte original
        w.writeItem(inLibrary, kMay10, phone, "IMG_0004.DNG");
        w.addLibraryPhoto(inLibrary, 1000, 0);
        w.model().refreshHandoff();
        w.settle();
        // The empty original shows only when loaded.
        ASSERT_EQ(w.itemIDs(), (std::vector<Uuid>{c, b, a, broken}));
        w.model().setHandoffMessage("earlier");
        w.h.thumbnailRequests.clear();  // the refresh took the phone's newer recipe of inLibrary
        // The library already holds `inLibrary`, so imported photos start at this index.
        const std::size_t before = w.catalog().photos().size();

        w.model().importHandoffItems(k.ids);
        EXPECT_TRUE(w.model().handoffImporting());
        w.model().importHandoffItems(std::vector<Uuid>{c});  // ignored while the first runs
        w.settle();

        EXPECT_FALSE(w.model().handoffImporting());
        EXPECT_EQ(w.itemIDs(), k.itemsAfter);
        EXPECT_EQ(w.model().handoffMessage(), OptionalText(k.message));
        // Has to hold before the loop below indexes past the old photos.
        ASSERT_EQ(w.catalog().photos().size(), before + k.stored.size());
        const fs::path dayFolder = w.catalog().libraryURL() / "Originals" / "2025" / "2025-05-10";
        std::vector<Uuid> added;
        for (std::size_t i = 0; i < k.stored.size(); ++i) {
            const CatalogPhoto& p = w.catalog().photos()[before + i];
            added.push_back(p.id);
            EXPECT_EQ(fs::path(p.path), dayFolder / k.stored[i]);
            EXPECT_EQ(readText(p.path), "RAW bytes");
            // The photo keeps the name it had on the phone. In the row with two files both are
            // called "IMG_0001.DNG", even the one stored as "IMG_0001-2.DNG".
            EXPECT_EQ(p.filename, i < 2 && k.stored.size() == 2 ? "IMG_0001.DNG" : "IMG_0002.DNG");
            EXPECT_TRUE(p.isManaged);
            // "RAW bytes" is 9 bytes long.
            EXPECT_EQ(p.fileSize, 9);
            EXPECT_EQ(p.format, CaptureFormat::bayerRAW);
            EXPECT_EQ(p.pixelWidth, 4032);
            EXPECT_EQ(p.pixelHeight, 0);
            EXPECT_EQ(p.recipe, phone.recipe);
            // The phone's recipe arrives with the photo and does not count as an edit made here.
            EXPECT_EQ(p.editedAt, std::nullopt);
            EXPECT_EQ(p.handoffModifiedAt, 1234.5);
            // Photos of one import share one batch.
            EXPECT_EQ(p.importBatch, w.catalog().photos()[before].importBatch);
        }
        EXPECT_EQ(w.thumbnailIDs(), added);
        // The handoff folder is left as it was.
        EXPECT_TRUE(fs::exists(w.folderOf(a) / "IMG_0001.DNG"));
    }
}

TEST(AppModelHandoffTest, ImportOfAFolderRemovedAfterListingFails) {
    World w;
    const Uuid a = uuid(1);
    w.writeItem(a, kMay10, recipeAt(1000, 0));
    w.model().refreshHandoff();
    w.settle();
    // The list still shows the item, but its files are gone when the import loads them. The import
    // fails, adds nothing and keeps the item listed.
    fs::remove_all(w.folderOf(a));
    w.model().importHandoffItems(std::vector<Uuid>{a});
    w.settle();
    EXPECT_TRUE(w.catalog().photos().empty());
    EXPECT_EQ(w.itemIDs(), std::vector<Uuid>{a});
    ASSERT_TRUE(w.model().handoffMessage());
    // Only the start is compared, because the rest depends on the error.
    EXPECT_TRUE(w.model().handoffMessage()->starts_with("Some photos couldn't be imported: "));
}

TEST(AppModelHandoffTest, WriteBackWaitsForQuietAndReportsFailures) {
    World w;
    const Uuid id = uuid(1);
    w.writeItem(id, kMay10, recipeAt(1000, 0));
    w.addLibraryPhoto(id, 1000, 0);
    const std::string before = readText(w.recipeFile(id));

    for (int i = 1; i <= 10; ++i) {
        LookRecipe recipe = w.catalog().photo(id)->recipe;
        recipe.exposure = 0.1 * i;
        w.catalog().setRecipes({{id, recipe}});
        // Each edit restarts a wait of 0.6 seconds. Nine gaps of 0.5 never reach it, and 0.59
        // after the tenth is still short; the 0.01 added below completes it.
        w.h.executor.advance(i < 10 ? 0.5 : 0.59);
        // Settled in each round, so a write that came too early would already be on disk and
        // counted.
        w.settle();
    }
    EXPECT_EQ(readText(w.recipeFile(id)), before);
    EXPECT_EQ(w.versions.calls, 0);
    w.h.executor.advance(0.01);
    w.settle();
    EXPECT_EQ(w.versions.calls, 1);  // one write
    const CatalogPhoto photo = *w.catalog().photo(id);
    // The time written is the one the catalog gave the photo with its last edit, not the 1000 it
    // began with.
    RAWHandoffRecipe expected{photo.recipe, *photo.handoffModifiedAt, "Mac"};
    EXPECT_EQ(RAWHandoffRecipe::decode(readText(w.recipeFile(id))), expected);
    EXPECT_DOUBLE_EQ(photo.recipe.exposure, 1.0);
    EXPECT_EQ(w.model().pendingHandoffWrites(), 0u);

    // Without its folder the recipe cannot be written. The failure shows as a message, and the
    // edit stays in the catalog.
    fs::remove_all(w.folderOf(id));
    LookRecipe recipe = photo.recipe;
    recipe.exposure = -1;
    w.catalog().setRecipes({{id, recipe}});
    w.h.executor.advance(0.6);
    w.settle();
    EXPECT_EQ(w.model().handoffMessage(), OptionalText("iPhone edits couldn't sync: No such file or directory"));
    EXPECT_EQ(w.catalog().photo(id)->recipe, recipe);
}

TEST(AppModelHandoffTest, ModelDestroyedWhileWaitingOnTheStore) {
    World w;
    const Uuid linked = uuid(1), fresh = uuid(2);
    w.writeItem(linked, kMay10, recipeAt(1000, 0));
    w.writeItem(fresh, kMay10, recipeAt(1000, 0), "IMG_0009.DNG");
    w.addLibraryPhoto(linked, 5000, 0.4);  // a Mac edit the refresh would write
    const std::string before = readText(w.recipeFile(linked));
    // Taken while the model is alive, since the catalog goes with it.
    const fs::path originals = w.catalog().libraryURL() / "Originals";

    // Both commands now wait on the store, and no completion has run yet.
    w.model().refreshHandoff();
    w.model().importHandoffItems(std::vector<Uuid>{fresh});
    // The completions arrive in settle() when the model is already gone. They must do nothing
    // then: no recipe is written back and no original is copied. settle() itself needs only the
    // store and the executor.
    w.h.model.reset();
    w.settle();

    EXPECT_EQ(readText(w.recipeFile(linked)), before);
    EXPECT_FALSE(fs::exists(originals / "2025" / "2025-05-10" / "IMG_0009.DNG"));
}

}  // namespace
}  // namespace quorvel
