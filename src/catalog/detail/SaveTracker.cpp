/*
 * Tracks unsaved changes as two id sets plus flags, and matches each finished write with the
 * changes it carried. start() hands over the pending marks with a ticket; finish() compares the
 * ticket's token with the latest finished write and its generation with the current one. Each
 * marking call erases the id from the opposite set, so the latest change to a photo decides what
 * happens to its row.
 */
#include "catalog/detail/SaveTracker.hpp"

#include <algorithm>

namespace quorvel::catalog::detail {

void SaveTracker::photoChanged(const Uuid& id) {
    marks_.dirtyPhotoIDs.insert(id);
    marks_.deletedPhotoIDs.erase(id);
}

void SaveTracker::photoRemoved(const Uuid& id) {
    marks_.dirtyPhotoIDs.erase(id);
    marks_.deletedPhotoIDs.insert(id);
}

void SaveTracker::changeScheduled() {
    dirty_ = true;
    ++generation_;
}

SaveTracker::Start SaveTracker::start() {
    Start start;
    start.ticket = SaveTicket{generation_, ++nextToken_};
    // A moved-from set has unspecified contents and the bool flags are merely copied, so marks_ is
    // reset explicitly below.
    start.marks = std::move(marks_);
    start.fullRewrite = fullRewrite_;
    marks_ = SaveMarks{};
    fullRewrite_ = false;
    return start;
}

void SaveTracker::queuedWriteFinished() { writesInFlight_ = std::max(0, writesInFlight_ - 1); }

SaveTracker::Outcome SaveTracker::finish(SaveTicket ticket, const std::optional<std::string>& error,
                                         const SaveMarks* failedMarks, const std::function<bool(const Uuid&)>& held) {
    // Marks are merged, not assigned, because new ones may have arrived since start(). This comes
    // before the superseded check so that a late failure still returns what it took.
    if (failedMarks) {
        for (const Uuid& id : failedMarks->dirtyPhotoIDs)
            if (held(id)) marks_.dirtyPhotoIDs.insert(id);
        for (const Uuid& id : failedMarks->deletedPhotoIDs)
            if (!held(id)) marks_.deletedPhotoIDs.insert(id);
        marks_.collections |= failedMarks->collections;
        marks_.smartCollections |= failedMarks->smartCollections;
        marks_.meta |= failedMarks->meta;
        fullRewrite_ = true;
        dirty_ = true;
    }
    // If write 2 finishes before write 1, completedToken_ is 2 and write 1 stops here, leaving
    // saveError_ as write 2 set it.
    if (completedToken_ >= ticket.token) return Outcome::superseded;
    completedToken_ = ticket.token;
    if (error) {
        saveError_ = error;
        dirty_ = true;
        return Outcome::failed;
    }
    // A change scheduled during the write raises generation_, say to 5 against a ticket of 4, and
    // dirty_ then stays set.
    if (ticket.generation == generation_) dirty_ = false;
    saveError_.reset();
    return Outcome::saved;
}

std::optional<std::string> SaveTracker::checkInvariants(const std::function<bool(const Uuid&)>& held) const {
    for (const Uuid& id : marks_.dirtyPhotoIDs) {
        if (!held(id)) return "photo " + id.text() + " is marked for writing but not held";
        if (marks_.deletedPhotoIDs.contains(id)) return "photo " + id.text() + " is marked for writing and deletion";
    }
    for (const Uuid& id : marks_.deletedPhotoIDs)
        if (held(id)) return "photo " + id.text() + " is marked for deletion but still held";
    if (completedToken_ > nextToken_) return "a write finished that was never started";
    if (writesInFlight_ < 0) return "fewer than no writes in flight";
    return std::nullopt;
}

}  // namespace quorvel::catalog::detail
