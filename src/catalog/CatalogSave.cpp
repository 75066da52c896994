// Saving: the debounce, deltas taken from the pending marks, writes on the save queue and
// their completions back on the main executor.
#include <algorithm>
#include <memory>
#include <mutex>

#include "catalog/Catalog.hpp"
#include "catalog/CatalogErrorText.hpp"
#include "catalog/CatalogFile.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "catalog/SQLiteDelta.hpp"
#include "platform/concurrency/Debouncer.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRefusalText =
    "The library could not be opened, so changes cannot be saved. The existing catalog has been preserved.";

std::string failedWriteText(const std::string& description) {
    return "Changes couldn't be saved to the library: " + description +
           ". Check the library location and permissions, then try again.";
}

}  // namespace

void Catalog::refuseSave() { setErrorMessage(std::string(kRefusalText)); }

void Catalog::scheduleSave() {
    dirty_ = true;
    ++generation_;
    saveTask_->schedule([weak = weakSelf()] {
        if (auto self = weak.lock()) (*self)->save();
    });
}

void Catalog::save() {
    if (!dirty_) return;
    if (!loadAttempted_ || loadFailed_) {
        refuseSave();
        return;
    }
    const std::int64_t generation = generation_;
    const std::int64_t token = ++nextSave_;
    MainExecutor* executor = services_.executor;

    if (sqlite_) {
        auto delta = std::make_shared<const SQLiteDelta>(makeSQLiteDelta(false));
        const fs::path location = libraryURL_ / "Catalog.sqlite";
        ++inFlightSaves_;
        saveQueue_->async([delta, store = sqlite_, location, weak = weakSelf(), executor, generation, token] {
            std::optional<std::string> text = writeSQLiteDelta(*delta, *store, location);
            executor->post([delta, weak, generation, token, text = std::move(text)] {
                auto self = weak.lock();
                if (!self) return;
                Catalog& catalog = **self;
                catalog.inFlightSaves_ = std::max(0, catalog.inFlightSaves_ - 1);
                catalog.finishSave(generation, token, text, text ? delta.get() : nullptr);
            });
        });
    } else if (writeData_) {
        auto snapshot = std::make_shared<const CatalogSnapshot>(CatalogSnapshot{makeCatalogFile()});
        const fs::path location = libraryURL_ / "Catalog.json";
        ++inFlightSaves_;
        saveQueue_->async([snapshot, location, sink = writeData_, weak = weakSelf(), executor, generation, token] {
            std::optional<std::string> text = writeJSONSnapshot(*snapshot, location, sink);
            executor->post([weak, generation, token, text = std::move(text)] {
                auto self = weak.lock();
                if (!self) return;
                Catalog& catalog = **self;
                catalog.inFlightSaves_ = std::max(0, catalog.inFlightSaves_ - 1);
                catalog.finishSave(generation, token, text, nullptr);
            });
        });
    }
}

SQLiteDelta Catalog::makeSQLiteDelta(bool forceFull) {
    SQLiteDelta delta;
    delta.submittedDirtyPhotoIDs = std::move(dirtyPhotoIDs_);
    delta.submittedDeletedPhotoIDs = std::move(deletedPhotoIDs_);
    delta.submittedCollectionsDirty = collectionsDirty_;
    delta.submittedSmartCollectionsDirty = smartCollectionsDirty_;
    delta.submittedMetaDirty = metaDirty_;

    const bool full = forceFull || needsFullSQLiteWrite_ || !sqlite_ || !sqlite_->isOpen();

    dirtyPhotoIDs_.clear();
    deletedPhotoIDs_.clear();
    collectionsDirty_ = smartCollectionsDirty_ = metaDirty_ = false;
    needsFullSQLiteWrite_ = false;

    if (full) {
        delta.fullFile = makeCatalogFile();
        delta.fullSortOrders.reserve(photos_.size());
        for (std::size_t i = 0; i < photos_.size(); ++i) {
            const auto order = photoSortOrders_.find(photos_[i].id);
            delta.fullSortOrders.push_back(order != photoSortOrders_.end() ? order->second
                                                                           : static_cast<std::int64_t>(i));
        }
        return delta;
    }
    delta.upserted.reserve(delta.submittedDirtyPhotoIDs.size());
    for (const Uuid& id : delta.submittedDirtyPhotoIDs) {
        const auto position = index_.find(id);
        if (position == index_.end()) continue;
        const auto order = photoSortOrders_.find(id);
        const std::int64_t sortOrder =
            order != photoSortOrders_.end() ? order->second : static_cast<std::int64_t>(position->second);
        delta.upserted.emplace_back(sortOrder, photos_[position->second]);
    }
    delta.deleted = delta.submittedDeletedPhotoIDs;
    if (delta.submittedCollectionsDirty) delta.collections = collections_;
    if (delta.submittedSmartCollectionsDirty) delta.smartCollections = smartCollections_;
    if (delta.submittedMetaDirty) delta.lastImport.emplace(lastImport_);
    return delta;
}

CatalogFile Catalog::makeCatalogFile() const {
    CatalogFile file;
    file.version = CatalogFile::kCurrentVersion;
    file.photos = photos_;
    file.collections = collections_;
    file.smartCollections = smartCollections_;
    file.lastImport = lastImport_;
    return file;
}

std::optional<std::string> Catalog::writeSQLiteDelta(const SQLiteDelta& delta, CatalogSQLite& store,
                                                     const fs::path& location) {
    try {
        if (!delta.fullFile) {
            std::lock_guard guard(store.lock());
            store.ensureStoreFile();
            store.exec("BEGIN IMMEDIATE;");
            try {
                if (!delta.deleted.empty()) store.deletePhotos(delta.deleted);
                if (!delta.upserted.empty()) store.upsertPhotos(delta.upserted);
                if (delta.collections) store.writeCollections(*delta.collections, false);
                if (delta.smartCollections) store.writeSmartCollections(*delta.smartCollections, false);
                if (delta.lastImport) {
                    if (*delta.lastImport)
                        store.setMeta("last_import", (**delta.lastImport).text());
                    else
                        store.exec("DELETE FROM meta WHERE key = 'last_import';");
                }
                store.exec("COMMIT;");
            } catch (...) {
                try {
                    store.exec("ROLLBACK;");
                } catch (...) {
                }
                throw;
            }
            return std::nullopt;
        }

        if (!store.isOpen()) store.open(location);
        try {
            store.replaceAll(*delta.fullFile, delta.fullSortOrders);
        } catch (const std::exception&) {
            // Once more on a fresh connection; only this attempt's error is reported.
            store.open(location);
            store.replaceAll(*delta.fullFile, delta.fullSortOrders);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        return failedWriteText(catalogErrorDescription(error));
    } catch (...) {
        return failedWriteText("Unknown error");
    }
}

std::optional<std::string> Catalog::writeJSONSnapshot(const CatalogSnapshot& snapshot, const fs::path& location,
                                                      const WriteSink& sink) {
    try {
        const std::string bytes = snapshot.file.encoded();
        sink(bytes, location);
        return std::nullopt;
    } catch (const std::exception& error) {
        return failedWriteText(catalogErrorDescription(error));
    } catch (...) {
        return failedWriteText("Unknown error");
    }
}

void Catalog::finishSave(std::int64_t generation, std::int64_t token, std::optional<std::string> text,
                         const SQLiteDelta* failedDelta) {
    if (failedDelta) {
        for (const Uuid& id : failedDelta->submittedDirtyPhotoIDs)
            if (index_.contains(id)) dirtyPhotoIDs_.insert(id);
        for (const Uuid& id : failedDelta->submittedDeletedPhotoIDs)
            if (!index_.contains(id)) deletedPhotoIDs_.insert(id);
        if (failedDelta->submittedCollectionsDirty) collectionsDirty_ = true;
        if (failedDelta->submittedSmartCollectionsDirty) smartCollectionsDirty_ = true;
        if (failedDelta->submittedMetaDirty) metaDirty_ = true;
        needsFullSQLiteWrite_ = true;
        dirty_ = true;
    }
    if (completedSave_ >= token) return;
    completedSave_ = token;
    if (text) {
        saveError_ = text;
        setErrorMessage(text);
        dirty_ = true;
        return;
    }
    if (generation == generation_) dirty_ = false;
    if (errorMessage_ == saveError_) setErrorMessage(std::nullopt);
    saveError_.reset();
}

bool Catalog::flush() {
    saveTask_->cancel();
    if (dirty_) {
        if (!loadAttempted_ || loadFailed_) {
            refuseSave();
            return false;
        }
        const std::int64_t generation = generation_;
        const std::int64_t token = ++nextSave_;
        if (sqlite_) {
            const bool forceFull = inFlightSaves_ > 0 || saveError_ || needsFullSQLiteWrite_ || !sqlite_->isOpen();
            const SQLiteDelta delta = makeSQLiteDelta(forceFull);
            const fs::path location = libraryURL_ / "Catalog.sqlite";
            CatalogSQLite& store = *sqlite_;
            std::optional<std::string> text =
                saveQueue_->sync([&] { return writeSQLiteDelta(delta, store, location); });
            const bool saved = !text;
            finishSave(generation, token, std::move(text), saved ? nullptr : &delta);
            return saved;
        }
        if (writeData_) {
            const CatalogSnapshot snapshot{makeCatalogFile()};
            const fs::path location = libraryURL_ / "Catalog.json";
            std::optional<std::string> text =
                saveQueue_->sync([&] { return writeJSONSnapshot(snapshot, location, writeData_); });
            const bool saved = !text;
            finishSave(generation, token, std::move(text), nullptr);
            return saved;
        }
        return true;
    }
    if (inFlightSaves_ > 0) saveQueue_->sync([] {});
    return !saveError_;
}

void Catalog::closeStore() {
    saveTask_->cancel();
    // A failed checkpoint leaves the log beside the database, where the next open replays it;
    // nothing here ever removes a log.
    if (sqlite_) saveQueue_->sync([store = sqlite_] { (void)store->close(); });
}

}  // namespace quorvel
