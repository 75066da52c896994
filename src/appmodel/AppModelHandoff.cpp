// The handoff folder in the model: refresh with the two-way recipe merge, import of chosen
// items and the write-back of local recipe changes.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "link/RAWHandoffStore.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/files/FileOperations.hpp"

namespace quorvel {

namespace {

// Keeps the handoff store's listing and the catalog in step. A refresh lists the store, shows the
// items whose ids the catalog lacks, then walks the whole listing to merge recipes one item at a
// time. An import loads the chosen items one after another and hands the resulting photos to the
// catalog in a single call at the end. Both are loops built from store callbacks that hold the
// model weakly, so a result arriving after the model is gone is dropped. handoffRefreshing_ and
// handoffImporting_ admit one run of each kind, and a run has to clear its flag when it ends or
// later requests return at once.
constexpr std::string_view kDownloadingText = "Some iPhone photos are still downloading. Refresh shortly.";
constexpr std::string_view kImportFailedPrefix = "Some photos couldn't be imported: ";
constexpr std::string_view kSyncFailedPrefix = "iPhone edits couldn't sync: ";

// A missing or negative size becomes 0 and one above INT_MAX becomes INT_MAX, so the narrowing to
// int cannot wrap: 6000 stays 6000, -5 gives 0.
int pixelCount(const std::optional<std::int64_t>& value) {
    return int(std::clamp<std::int64_t>(value.value_or(0), 0, INT_MAX));
}

}  // namespace

// State of one import run, shared by the callbacks that carry it from item to item. next is the
// position in ids of the item being loaded and moves on when its result arrives, whether that is
// an item or a failure.
struct AppModel::HandoffImport {
    std::vector<Uuid> ids;
    std::size_t next = 0;
    Uuid batch = Uuid::random();
    // Ids this run has already copied. The catalog learns of them only at the end, so an id listed
    // twice is caught here and not copied a second time.
    std::unordered_set<Uuid> imported;
    std::vector<CatalogPhoto> photos;
    std::vector<std::string> failures;
};

void AppModel::setHandoffItems(std::vector<RAWHandoffItem> value) {
    // Has to come before the move below, after which value can no longer be relied on.
    handoffItemsModel_->setItems(value);
    assign(handoffItems_, std::move(value));
}

void AppModel::refreshHandoff() {
    if (libraryPathSet() || handoffRefreshing_) return;
    setHandoffRefreshing(true);
    if (!environment_.handoffStore) {
        // A missing store takes the same path as a failed listing, which sets the message and
        // clears the refreshing flag.
        handoffListed(HandoffError::unavailable);
        return;
    }
    const WeakRef weak = self_;
    environment_.handoffStore->items([weak](HandoffResult<HandoffListing> result) {
        if (auto self = weak.lock()) (*self)->handoffListed(std::move(result));
    });
}

void AppModel::handoffListed(HandoffResult<HandoffListing> result) {
    if (!result) {
        setHandoffMessage(result.failure().description());
        setHandoffRefreshing(false);
        return;
    }
    HandoffListing listing = std::move(result).value();
    std::vector<RAWHandoffItem> waiting;
    for (const RAWHandoffItem& item : listing.items)
        if (!catalog_->index().contains(item.id)) waiting.push_back(item);
    setHandoffItems(std::move(waiting));
    // With nothing pending the message is cleared, which also removes a failure left by an earlier
    // refresh.
    setHandoffMessage(listing.pending > 0 ? OptionalText(std::string(kDownloadingText)) : std::nullopt);
    // The merge gets the full listing, not just the waiting items, because it concerns photos
    // already in the catalog. Shared ownership keeps the list alive across the store writes, and
    // the refreshing flag stays set until the last item is done.
    mergeHandoffRecipes(std::make_shared<const std::vector<RAWHandoffItem>>(std::move(listing.items)), 0);
}

// A loop that can be resumed: it runs until an item needs a write, returns, and is called again by
// that write's completion with the following position.
void AppModel::mergeHandoffRecipes(std::shared_ptr<const std::vector<RAWHandoffItem>> items, std::size_t next) {
    for (; next < items->size(); ++next) {
        const RAWHandoffItem& item = (*items)[next];
        const auto photo = catalog_->photo(item.id);
        if (!photo || !photo->handoffModifiedAt) continue;
        if (catalog_->applyHandoffRecipe(item.edit, item.id)) thumbnails_->enqueue({item.id});
        // Read again because the apply may have changed the stored date. If the library then says
        // 10:05 and the item 10:00, the library's recipe is written out; with equal dates nothing
        // is written.
        const auto merged = catalog_->photo(item.id);
        if (merged && merged->handoffModifiedAt && *merged->handoffModifiedAt > item.edit.modifiedAt) {
            // The Mac's edit is newer: write it, then go on with the next item.
            const WeakRef weak = self_;
            writeHandoffRecipe(item.id, [weak, items, next] {
                if (auto self = weak.lock()) (*self)->mergeHandoffRecipes(items, next + 1);
            });
            // The refreshing flag is left set on purpose here: the continuation clears it when it
            // reaches the end.
            return;
        }
    }
    setHandoffRefreshing(false);
}

void AppModel::importHandoffItems(const QStringList& ids) {
    std::vector<Uuid> parsed;
    // Text that does not parse as an id is left out.
    for (const QString& text : ids)
        if (auto id = Uuid::parse(text.toStdString())) parsed.push_back(*id);
    importHandoffItems(parsed);
}

void AppModel::importHandoffItems(const std::vector<Uuid>& ids) {
    // A request made during a run is dropped, not queued.
    if (handoffImporting_) return;
    setHandoffImporting(true);
    auto run = std::make_shared<HandoffImport>();
    run->ids = ids;
    importNextHandoffItem(std::move(run));
}

// Takes turns with handoffItemLoaded until next reaches the end. With three ids of which the
// second is in the library, next goes from 0 to 1 on the first result, skips to 2 here, and
// becomes 3 on the last result, which finishes the run.
void AppModel::importNextHandoffItem(std::shared_ptr<HandoffImport> run) {
    // Ids already in the library are skipped without a word.
    while (run->next < run->ids.size() && catalog_->index().contains(run->ids[run->next])) ++run->next;
    if (run->next == run->ids.size()) {
        finishHandoffImport(*run);
        return;
    }
    if (!environment_.handoffStore) {
        // Without a store each remaining id is recorded as a failure by the usual path, so the run
        // still ends and clears its flag.
        handoffItemLoaded(std::move(run), HandoffError::unavailable);
        return;
    }
    const WeakRef weak = self_;
    const Uuid id = run->ids[run->next];
    environment_.handoffStore->loadItem(id, [weak, run](HandoffResult<LoadedHandoffItem> result) {
        if (auto self = weak.lock()) (*self)->handoffItemLoaded(run, std::move(result));
    });
}

void AppModel::handoffItemLoaded(std::shared_ptr<HandoffImport> run, HandoffResult<LoadedHandoffItem> result) {
    // Advanced before the result is looked at, so a failing item is not tried again and the run
    // keeps moving.
    const Uuid id = run->ids[run->next++];
    if (!result) {
        run->failures.push_back(result.failure().description());
    } else if (!catalog_->index().contains(id) && !run->imported.contains(id)) {
        // Checked again after the wait: another road may have brought the photo in meanwhile.
        const LoadedHandoffItem& loaded = result.value();
        const RAWHandoffInfo& info = loaded.item.info;
        const auto destination = catalog_->originalDestination(info.originalFilename, info.capturedDate());
        // Copied from the file in steps, never held whole: an original may be up to 1 GiB. A
        // file that appeared at the chosen name since is never replaced: the next free
        // numbered name is taken instead.
        const auto written =
            copyNoReplace(loaded.original->path(), destination.parent_path(), destination.filename().string());
        if (!written) {
            run->failures.push_back(written.error().message());
        } else {
            CatalogPhoto photo;
            photo.id = id;
            // The path that was really written, which may carry a number, while filename keeps the
            // item's original name.
            photo.path = written->string();
            photo.isManaged = true;
            photo.filename = info.originalFilename;
            std::error_code sizeError;
            const auto copied = std::filesystem::file_size(*written, sizeError);
            // If the size of the copy cannot be read, the item's own byte count stands in.
            photo.fileSize = sizeError ? loaded.original->byteCount() : std::int64_t(copied);
            photo.format = info.format;
            photo.importedAt = environment_.now ? environment_.now() : Date::now();
            photo.importBatch = run->batch;
            photo.captureDate = info.capturedDate();
            photo.pixelWidth = pixelCount(info.pixelWidth);
            photo.pixelHeight = pixelCount(info.pixelHeight);
            photo.recipe = loaded.item.edit.recipe;
            // Marks the photo as a handoff one: the merge and the write-back pass over photos
            // without this date. Starting from the item's own date, the library does not count as
            // newer until its date moves on.
            photo.handoffModifiedAt = loaded.item.edit.modifiedAt;
            run->photos.push_back(std::move(photo));
            run->imported.insert(id);
        }
    }
    importNextHandoffItem(std::move(run));
}

void AppModel::finishHandoffImport(const HandoffImport& run) {
    if (!run.photos.empty()) {
        catalog_->addPhotos(run.photos, run.batch, true);
        std::vector<RAWHandoffItem> remaining;
        // Items that failed stay in the list, so they can be chosen again.
        for (const RAWHandoffItem& item : handoffItems_)
            if (!run.imported.contains(item.id)) remaining.push_back(item);
        setHandoffItems(std::move(remaining));
        std::vector<Uuid> ids;
        for (const CatalogPhoto& photo : run.photos) ids.push_back(photo.id);
        thumbnails_->enqueue(ids);
    }
    // Only the first failure is shown, and a run without failures leaves the message as it was.
    if (!run.failures.empty()) setHandoffMessage(std::string(kImportFailedPrefix) + run.failures.front());
    setHandoffImporting(false);
}

void AppModel::writeHandoffRecipe(const Uuid& id) { writeHandoffRecipe(id, {}); }

// While the model lives, done runs on each path: after the environment's own writer, at once when
// there is nothing to write, and after the store's answer, success or failure. mergeHandoffRecipes
// depends on this to reach its next item.
void AppModel::writeHandoffRecipe(const Uuid& id, std::function<void()> done) {
    if (environment_.writeHandoffRecipe) {
        environment_.writeHandoffRecipe(*this, id);
        if (done) done();
        return;
    }
    const auto photo = catalog_->photo(id);
    if (!photo || !photo->handoffModifiedAt || !environment_.handoffStore) {
        if (done) done();
        return;
    }
    RAWHandoffRecipe recipe;
    recipe.recipe = photo->recipe;
    // The date of the edit is sent, not the time of writing, so a late write does not make an old
    // edit look new.
    recipe.modifiedAt = *photo->handoffModifiedAt;
    recipe.sourceDeviceName = std::string(RAWHandoffRecipe::macDeviceName);
    const WeakRef weak = self_;
    environment_.handoffStore->writeRecipe(
        std::move(recipe), id, [weak, id, done = std::move(done)](HandoffResult<RAWHandoffRecipe> result) {
            auto self = weak.lock();
            if (!self) return;
            AppModel& model = **self;
            if (result) {
                // A phone recipe that won the store's merge enters the library here.
                if (model.catalog_->applyHandoffRecipe(result.value(), id)) model.thumbnails_->enqueue({id});
            } else {
                model.setHandoffMessage(std::string(kSyncFailedPrefix) + result.failure().description());
            }
            if (done) done();
        });
}

}  // namespace quorvel
