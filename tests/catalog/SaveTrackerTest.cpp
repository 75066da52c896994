/*
 * Checks how SaveTracker carries changes from being marked to being saved. Marks gather in the
 * tracker, start() takes them out together with a ticket, and finish() closes that ticket with
 * success, or with an error and the marks to give back. Being dirty is kept apart from the marks:
 * it follows changeScheduled(), so taking the marks does not make the tracker clean. Whether a
 * photo is still held is asked of a callable that the test hands in.
 */
#include "catalog/detail/SaveTracker.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quorvel {
namespace {

using catalog::detail::SaveMarks;
using catalog::detail::SaveTracker;
using Outcome = SaveTracker::Outcome;

struct Library {
    std::unordered_set<Uuid> ids;
    // The callable points at this Library, so it sees later changes to `ids` but must not outlive
    // it. Library{{a}}.held() is good only within the full expression that makes it, as in the
    // finish() calls.
    auto held() const {
        return [this](const Uuid& id) { return ids.contains(id); };
    }
};

TEST(SaveTracker, AChangedAndARemovedMarkExcludeEachOtherAndAStartTakesThemAll) {
    SaveTracker tracker;
    const Uuid a = Uuid::random(), b = Uuid::random();
    tracker.photoRemoved(a);
    tracker.photoChanged(a);  // added back
    tracker.photoChanged(b);
    tracker.photoRemoved(b);
    tracker.metaChanged();
    tracker.requireFullRewrite();
    tracker.changeScheduled();

    SaveTracker::Start start = tracker.start();
    // The last call for a photo wins: `a` was removed and then changed, `b` the other way round,
    // so each is in exactly one set.
    EXPECT_EQ(start.marks.dirtyPhotoIDs, std::unordered_set<Uuid>{a});
    EXPECT_EQ(start.marks.deletedPhotoIDs, std::unordered_set<Uuid>{b});
    EXPECT_TRUE(start.marks.meta);
    EXPECT_FALSE(start.marks.collections || start.marks.smartCollections);
    EXPECT_TRUE(start.fullRewrite);
    EXPECT_EQ(tracker.marks(), SaveMarks{});
    EXPECT_FALSE(tracker.needsFullRewrite());
    EXPECT_TRUE(tracker.isDirty()) << "clean only once the write has finished";

    EXPECT_EQ(tracker.finish(start.ticket, std::nullopt, nullptr, Library{{a}}.held()), Outcome::saved);
    EXPECT_FALSE(tracker.isDirty());
}

TEST(SaveTracker, AFailedWriteGivesBackWhatStillMattersAndAsksForAFullRewrite) {
    SaveTracker tracker;
    Library library;
    const Uuid kept = Uuid::random(), removedSince = Uuid::random(), gone = Uuid::random(), back = Uuid::random();
    library.ids = {kept, removedSince, back};
    for (const Uuid& id : {kept, removedSince}) tracker.photoChanged(id);
    for (const Uuid& id : {gone, back}) tracker.photoRemoved(id);
    tracker.collectionsChanged();
    tracker.changeScheduled();
    SaveTracker::Start start = tracker.start();

    // While the write was out, one photo went and one came back.
    library.ids = {kept, back};
    // The marks return filtered by what the library holds now. Of the two changed photos only
    // `kept` is still held, so `removedSince` is dropped; of the two removed ones `back` is held
    // again, so only the deletion of `gone` remains.
    EXPECT_EQ(tracker.finish(start.ticket, std::string("disk full"), &start.marks, library.held()), Outcome::failed);
    EXPECT_EQ(tracker.marks().dirtyPhotoIDs, std::unordered_set<Uuid>{kept});
    EXPECT_EQ(tracker.marks().deletedPhotoIDs, std::unordered_set<Uuid>{gone});
    EXPECT_TRUE(tracker.marks().collections);
    EXPECT_TRUE(tracker.needsFullRewrite());
    EXPECT_TRUE(tracker.isDirty());
    EXPECT_EQ(tracker.saveError(), "disk full");
    EXPECT_EQ(tracker.checkInvariants(library.held()), std::nullopt);

    SaveTracker::Start retry = tracker.start();
    EXPECT_TRUE(retry.fullRewrite);
    EXPECT_EQ(tracker.finish(retry.ticket, std::nullopt, nullptr, library.held()), Outcome::saved);
    EXPECT_FALSE(tracker.saveError());
    EXPECT_FALSE(tracker.isDirty());
}

TEST(SaveTracker, ALateCompletionIsSupersededButAFailureStillGivesItsMarksBack) {
    for (const bool olderFails : {false, true}) {
        SCOPED_TRACE(olderFails ? "older write fails" : "older write succeeds");
        SaveTracker tracker;
        const Library library{{Uuid::random(), Uuid::random()}};
        const Uuid first = *library.ids.begin();
        tracker.photoChanged(first);
        tracker.changeScheduled();
        SaveTracker::Start older = tracker.start();
        tracker.writeQueued();
        tracker.changeScheduled();
        SaveTracker::Start newer = tracker.start();
        // Two starts but a count of 1: writeQueued() was called for the older write alone, and
        // start() does not count by itself.
        EXPECT_EQ(tracker.writesInFlight(), 1);

        EXPECT_EQ(tracker.finish(newer.ticket, std::nullopt, nullptr, library.held()), Outcome::saved);
        EXPECT_FALSE(tracker.isDirty());

        tracker.queuedWriteFinished();
        const std::optional<std::string> error = olderFails ? std::optional<std::string>("late") : std::nullopt;
        // `first` was taken by the older start, so the newer one did not carry it. If the older
        // write fails, the mark has to come back or that change would be lost.
        EXPECT_EQ(tracker.finish(older.ticket, error, olderFails ? &older.marks : nullptr, library.held()),
                  Outcome::superseded);
        EXPECT_EQ(tracker.writesInFlight(), 0);
        EXPECT_FALSE(tracker.saveError()) << "a superseded failure reports nothing";
        EXPECT_EQ(tracker.isDirty(), olderFails);
        EXPECT_EQ(tracker.needsFullRewrite(), olderFails);
        EXPECT_EQ(tracker.marks().dirtyPhotoIDs.contains(first), olderFails);
    }
}

TEST(SaveTracker, AWriteOfAnOlderGenerationLeavesNewerChangesDirty) {
    SaveTracker tracker;
    tracker.changeScheduled();
    SaveTracker::Start start = tracker.start();
    tracker.changeScheduled();  // while the write is out
    // The ticket covers just the change scheduled before start(), so the write counts as saved
    // while the second change keeps the tracker dirty.
    EXPECT_EQ(tracker.finish(start.ticket, std::nullopt, nullptr, Library{}.held()), Outcome::saved);
    EXPECT_TRUE(tracker.isDirty());

    tracker.queuedWriteFinished();  // more completions than writes never count below zero
    EXPECT_EQ(tracker.writesInFlight(), 0);
}

TEST(SaveTracker, InvariantsNameAMarkThatDisagreesWithTheLibrary) {
    SaveTracker tracker;
    const Uuid id = Uuid::random();
    tracker.photoChanged(id);
    EXPECT_EQ(tracker.checkInvariants(Library{{id}}.held()), std::nullopt);
    EXPECT_EQ(tracker.checkInvariants(Library{}.held()), "photo " + id.text() + " is marked for writing but not held");
    // Moves the id from the changed set to the deleted one, so the check below meets the opposite
    // rule: a photo marked for deletion must not be held.
    tracker.photoRemoved(id);
    EXPECT_EQ(tracker.checkInvariants(Library{{id}}.held()),
              "photo " + id.text() + " is marked for deletion but still held");
}

}  // namespace
}  // namespace quorvel
