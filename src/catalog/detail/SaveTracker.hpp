#pragma once
// A catalog's save bookkeeping: what changed since the last write was taken (the pending
// marks), whether the next write must rewrite the whole database, and which generation of
// changes each write carries, so that a late or failed write never marks newer changes saved
// and never loses the marks it took. Holds no photos; on the main executor, as its catalog.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/base/Uuid.hpp"

namespace quorvel::catalog::detail {

// What one write took from the pending marks, given back when that write fails.
struct SaveMarks {
    std::unordered_set<Uuid> dirtyPhotoIDs;    // rows to write again
    std::unordered_set<Uuid> deletedPhotoIDs;  // rows to delete; never also dirty
    bool collections = false;
    bool smartCollections = false;
    bool meta = false;

    bool operator==(const SaveMarks&) const = default;
};

// One write: the generation of changes it carries and its place among the writes started.
struct SaveTicket {
    std::int64_t generation = 0;
    std::int64_t token = 0;
};

class SaveTracker {
public:
    // ---- Pending marks ----------------------------------------------------------------
    // The photo's row is written by the next write (and no longer deleted).
    void photoChanged(const Uuid& id);
    // The photo's row is deleted by the next write (and no longer written).
    void photoRemoved(const Uuid& id);
    void collectionsChanged() { marks_.collections = true; }
    void smartCollectionsChanged() { marks_.smartCollections = true; }
    void metaChanged() { marks_.meta = true; }
    // The next write replaces the whole database (a new library, renumbered rows, a failure).
    void requireFullRewrite() { fullRewrite_ = true; }
    bool needsFullRewrite() const { return fullRewrite_; }
    const SaveMarks& marks() const { return marks_; }

    // ---- Writes -------------------------------------------------------------------------
    // A change was scheduled for saving: the catalog is dirty, with a new generation.
    void changeScheduled();
    // Some change has not been saved yet (or the last write failed).
    bool isDirty() const { return dirty_; }

    struct Start {
        SaveTicket ticket;
        SaveMarks marks;         // taken: the pending marks are empty afterwards
        bool fullRewrite = false;  // taken too
    };
    // Starts a write of the current generation.
    Start start();
    // A write handed to the save queue, and its completion back on the main executor.
    void writeQueued() { ++writesInFlight_; }
    void queuedWriteFinished();
    int writesInFlight() const { return writesInFlight_; }

    enum class Outcome {
        superseded,  // a write started later has already finished: nothing else changes
        failed,      // saveError() holds the text; the catalog stays dirty
        saved,       // clean, unless changes came after the write started
    };
    // Ends the write of `ticket`; `error` is its failed-write text. `failedMarks` (a failed
    // write's marks, also when superseded) come back, each photo's only while it still
    // means something: a changed photo the library still holds (`held`), a removed one it
    // does not; and the next write is a full rewrite, since the store may hold part of it.
    Outcome finish(SaveTicket ticket, const std::optional<std::string>& error, const SaveMarks* failedMarks,
                   const std::function<bool(const Uuid&)>& held);
    // The failed-write text of the last finished write; none once a write succeeds.
    const std::optional<std::string>& saveError() const { return saveError_; }

    // Nothing when the marks agree with the photos the library holds (`held`),
    // else the first disagreement.
    std::optional<std::string> checkInvariants(const std::function<bool(const Uuid&)>& held) const;

private:
    SaveMarks marks_;
    bool fullRewrite_ = false;
    bool dirty_ = false;
    std::int64_t generation_ = 0;
    std::int64_t nextToken_ = 0;
    std::int64_t completedToken_ = 0;
    int writesInFlight_ = 0;
    std::optional<std::string> saveError_;
};

}  // namespace quorvel::catalog::detail
