// Saving: the debounce, deltas taken from the pending marks, writes on the save queue and
// their completions back on the main executor.
#include <algorithm>
#include <memory>
#include <mutex>

#include "catalog/Catalog.hpp"
#include "catalog/detail/CatalogErrorText.hpp"
#include "catalog/CatalogFile.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "catalog/detail/SQLiteDelta.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/Debouncer.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"

namespace quorvel {

namespace fs = std::filesystem;
using catalog::detail::SaveMarks;
using catalog::detail::SaveTicket;
using catalog::detail::SaveTracker;

void Catalog::refuseSave() { setErrorMessage(saveRefusedText()); }

void Catalog::scheduleSave() {
    QUORVEL_CHECK(onMainExecutor());
    saveTracker_.changeScheduled();
    // The job holds only a weak handle: a pending save does not keep the catalog alive, and it
    // does nothing if the catalog is gone by the time it runs.
    saveTask_->schedule([weak = weakSelf()] {
        if (auto self = weak.lock()) (*self)->save();
    });
}

// Takes the pending marks and copies the data they refer to here on the main executor; only the
// writing goes to the save queue. The job works on its own copy, so edits made meanwhile do not
// reach it. With nothing marked there is nothing to do, and a refused save returns before start(),
// so its marks are not taken.
void Catalog::save() {
    QUORVEL_CHECK(onMainExecutor());
    if (!saveTracker_.isDirty()) return;
    if (saveRefused()) {
        refuseSave();
        return;
    }
    SaveTracker::Start start = saveTracker_.start();
    const SaveTicket ticket = start.ticket;
    MainExecutor* executor = services_.executor;

    if (sqlite_) {
        // The marks move into the delta, where they stay as `submitted`: after a failed write
        // finishSave() hands them back to the tracker. The job and its completion share this one
        // delta.
        auto delta = std::make_shared<const SQLiteDelta>(makeSQLiteDelta(std::move(start.marks), start.fullRewrite));
        const fs::path location = libraryURL_ / "Catalog.sqlite";
        // Counted before the job is queued and taken back in its completion on the main executor,
        // so flush() sees the write as in flight until that completion has run.
        saveTracker_.writeQueued();
        // The job owns a share of the store but only a weak handle on the catalog. A write already
        // queued can therefore still run after the catalog is gone, and its completion then
        // returns without touching anything.
        saveQueue_->async([delta, store = sqlite_, location, weak = weakSelf(), executor, ticket] {
            std::optional<std::string> text = writeSQLiteDelta(*delta, *store, location);
            executor->post([delta, weak, ticket, text = std::move(text)] {
                auto self = weak.lock();
                if (!self) return;
                Catalog& catalog = **self;
                catalog.saveTracker_.queuedWriteFinished();
                catalog.finishSave(ticket, text, text ? &delta->submitted : nullptr);
            });
        });
    } else if (writeData_) {
        // The JSON file holds the whole catalog on each write, so the marks are not used here and
        // a failure has none to hand back.
        auto snapshot = std::make_shared<const CatalogSnapshot>(CatalogSnapshot{makeCatalogFile()});
        const fs::path location = libraryURL_ / "Catalog.json";
        saveTracker_.writeQueued();
        saveQueue_->async([snapshot, location, sink = writeData_, weak = weakSelf(), executor, ticket] {
            std::optional<std::string> text = writeJSONSnapshot(*snapshot, location, sink);
            executor->post([weak, ticket, text = std::move(text)] {
                auto self = weak.lock();
                if (!self) return;
                Catalog& catalog = **self;
                catalog.saveTracker_.queuedWriteFinished();
                catalog.finishSave(ticket, text, nullptr);
            });
        });
    }
}

// Reads the live catalog, so it runs before the work is handed to the save queue. Without an open
// store there is nothing to apply single changes to, and the whole catalog is taken instead,
// whatever the marks say.
SQLiteDelta Catalog::makeSQLiteDelta(SaveMarks marks, bool forceFull) {
    SQLiteDelta delta;
    delta.submitted = std::move(marks);
    const bool full = forceFull || !sqlite_ || !sqlite_->isOpen();

    if (full) {
        delta.fullFile = makeCatalogFile();
        delta.fullSortOrders = photoSortOrders_;
        return delta;
    }
    delta.upserted.reserve(delta.submitted.dirtyPhotoIDs.size());
    for (const Uuid& id : delta.submitted.dirtyPhotoIDs) {
        const auto position = index_.find(id);
        // A marked photo that is no longer in the catalog has no row to write.
        if (position == index_.end()) continue;
        delta.upserted.emplace_back(photoSortOrders_[position->second], photos_[position->second]);
    }
    delta.deleted = delta.submitted.deletedPhotoIDs;
    if (delta.submitted.collections) delta.collections = collections_;
    if (delta.submitted.smartCollections) delta.smartCollections = smartCollections_;
    // Two layers: the outer optional says that the value has to be written, the inner one is the
    // value itself. An empty inner value makes writeSQLiteDelta() delete the row, while an empty
    // outer one leaves the row alone.
    if (delta.submitted.meta) delta.lastImport.emplace(lastImport_);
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

// Turns every exception into a text, so none escapes the queue job; an empty result means success.
// Single changes share one transaction whose commit comes last, so an exception on the way leaves
// before anything is committed.
std::optional<std::string> Catalog::writeSQLiteDelta(const SQLiteDelta& delta, CatalogSQLite& store,
                                                     const fs::path& location) {
    try {
        if (!delta.fullFile) {
            CatalogSQLite::Transaction transaction(store);
            if (!delta.deleted.empty()) store.deletePhotos(transaction, delta.deleted);
            if (!delta.upserted.empty()) store.upsertPhotos(transaction, delta.upserted);
            if (delta.collections) store.writeCollections(transaction, *delta.collections, false);
            if (delta.smartCollections) store.writeSmartCollections(transaction, *delta.smartCollections, false);
            if (delta.lastImport) {
                if (*delta.lastImport)
                    store.setMeta(transaction, "last_import", (**delta.lastImport).text());
                else
                    transaction.exec("DELETE FROM meta WHERE key = 'last_import';");
            }
            transaction.commit();
            return std::nullopt;
        }

        // makeSQLiteDelta() chooses the full write for a closed store, so the database is first
        // opened here, on the save queue.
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

// The common end of queued and flushed writes. The ticket tells the tracker which save has ended,
// and `held` lets it ask which photos the catalog still has. A superseded result leaves the shown
// message as it is.
void Catalog::finishSave(SaveTicket ticket, std::optional<std::string> text, const SaveMarks* failedMarks) {
    // The message the last failure put up, taken before a success forgets it.
    const std::optional<std::string> previousError = saveTracker_.saveError();
    const auto held = [this](const Uuid& id) { return index_.contains(id); };
    switch (saveTracker_.finish(ticket, text, failedMarks, held)) {
    case SaveTracker::Outcome::superseded:
        return;
    case SaveTracker::Outcome::failed:
        setErrorMessage(std::move(text));
        return;
    case SaveTracker::Outcome::saved:
        // Clears the message only while it is still the one from the failed save; a different
        // message put up since then stays.
        if (errorMessage_ == previousError) setErrorMessage(std::nullopt);
        return;
    }
}

// Writes pending changes at once and blocks the main executor until the write is done. The jobs
// may capture locals by reference because sync() returns only after they have run. The result is
// finished directly here, not through a posted completion, so these writes are not counted as in
// flight.
bool Catalog::flush() {
    QUORVEL_CHECK(onMainExecutor());
    saveTask_->cancel();
    if (saveTracker_.isDirty()) {
        if (saveRefused()) {
            refuseSave();
            return false;
        }
        // A write still in flight, or one that failed, may have left the store behind: this
        // one rewrites everything.
        const bool forceFull = saveTracker_.writesInFlight() > 0 || saveTracker_.saveError().has_value();
        SaveTracker::Start start = saveTracker_.start();
        if (sqlite_) {
            const SQLiteDelta delta = makeSQLiteDelta(std::move(start.marks), forceFull || start.fullRewrite);
            const fs::path location = libraryURL_ / "Catalog.sqlite";
            CatalogSQLite& store = *sqlite_;
            std::optional<std::string> text =
                saveQueue_->sync([&] { return writeSQLiteDelta(delta, store, location); });
            // Read before the text is moved away in the next call.
            const bool saved = !text;
            finishSave(start.ticket, std::move(text), saved ? nullptr : &delta.submitted);
            return saved;
        }
        if (writeData_) {
            const CatalogSnapshot snapshot{makeCatalogFile()};
            const fs::path location = libraryURL_ / "Catalog.json";
            std::optional<std::string> text =
                saveQueue_->sync([&] { return writeJSONSnapshot(snapshot, location, writeData_); });
            const bool saved = !text;
            finishSave(start.ticket, std::move(text), nullptr);
            return saved;
        }
        return true;
    }
    // The queue is serial, so an empty job run with sync() returns only after the writes queued
    // before it.
    if (saveTracker_.writesInFlight() > 0) saveQueue_->sync([] {});
    return !saveTracker_.saveError();
}

// Cancels the debounced save without running it, so flush() has to come first if pending changes
// are to be kept. Closing goes through the save queue and so comes after the writes already queued
// there.
void Catalog::closeStore() {
    QUORVEL_CHECK(onMainExecutor());
    saveTask_->cancel();
    // A failed checkpoint leaves the log beside the database, where the next open replays it;
    // nothing here ever removes a log.
    if (sqlite_) saveQueue_->sync([store = sqlite_] { (void)store->close(); });
}

}  // namespace quorvel
