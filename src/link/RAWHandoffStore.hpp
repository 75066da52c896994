#pragma once
// The handoff folder: photos the phone app hands over through a folder that a sync tool
// fills, and the edits this program writes back to it.
//
// Layout: the folder named by the setting "handoff.folder" (default
// <data home>/Quorvel/Handoff) holds one folder per photo, named by the photo's UUID in lower
// case, with "info.json" (RAWHandoffInfo), "recipe.json" (RAWHandoffRecipe) and the original.
// The folder is available when it exists as a folder; the store never creates it (its
// absence means no sync is set up), and outside it writes nothing but "recipe.json".
//
// Rules:
// - Every operation runs start to end on the store's serial queue ("Quorvel.handoff",
//   utility), one at a time, and posts its result to the completion on the main executor.
//   Nothing is kept between operations: every call reads the folder afresh.
// - No symbolic link inside the handoff folder is followed, not even through a race: item
//   folders and their files are opened relative to descriptors without following links, and
//   a link or a file of the wrong kind is invalidItem.
// - An advisory lock on the item folder keeps two processes apart: shared while an item is
//   read, exclusive for the read-merge-write of "recipe.json".
// - "recipe.json" and its conflict versions merge by time: of equal times the last in the
//   order (new recipe, existing file, current file, conflict versions) wins, so this
//   program's recipe is written only when strictly newer than every recipe on disk. Any
//   failure before the write leaves the file and its versions untouched.
//
// Usage:
//     RAWHandoffStore store({.executor = &executor, .defaults = &defaults});
//     store.items([](HandoffResult<HandoffListing> result) {
//         if (!result) return show(result.failure().description());
//         for (const RAWHandoffItem& item : result->items) ...;
//     });
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "link/ConflictVersions.hpp"
#include "link/HandoffFailure.hpp"
#include "link/RAWHandoffItem.hpp"
#include "platform/base/SharedBytes.hpp"

namespace quorvel {

class MainExecutor;
class SerialQueue;
class UserDefaults;

// The valid items, newest capture first, and how many item folders could not be read.
struct HandoffListing {
    std::vector<RAWHandoffItem> items;
    int pending = 0;
};

// An item's original, held open as the store checked it: a regular file (never reached through
// a symbolic link) of 1 byte to `maximumBytes`. The import copies it from `path()`, which
// names this very open file for as long as the object lives, so a file swapped in meanwhile
// is never copied; it is never read into memory.
class HandoffOriginal {
public:
    // The readers' limit: larger originals cannot be imported.
    static constexpr std::int64_t maximumBytes = std::int64_t{1} << 30;

    // Takes over `fd`.
    HandoffOriginal(int fd, std::int64_t byteCount) : fd_(fd), byteCount_(byteCount) {}
    ~HandoffOriginal();
    HandoffOriginal(const HandoffOriginal&) = delete;
    HandoffOriginal& operator=(const HandoffOriginal&) = delete;

    std::filesystem::path path() const;
    // The size when it was checked.
    std::int64_t byteCount() const { return byteCount_; }

private:
    int fd_;
    std::int64_t byteCount_;
};

// An item read afresh for import, with its original (never empty).
struct LoadedHandoffItem {
    RAWHandoffItem item;
    std::shared_ptr<const HandoffOriginal> original;
};

struct RAWHandoffServices {
    // Runs the completions. Required.
    MainExecutor* executor = nullptr;
    // Read for "handoff.folder" at every operation; null means the default folder.
    const UserDefaults* defaults = nullptr;
    // The sync service's conflict versions; null means none are ever listed. Used only on the
    // store's queue.
    ConflictVersions* conflictVersions = nullptr;
};

class RAWHandoffStore {
public:
    using HandoffError = quorvel::HandoffError;

    static constexpr const char* kQueueName = "Quorvel.handoff";
    static constexpr std::string_view kFolderKey = "handoff.folder";
    static constexpr std::string_view kInfoFileName = "info.json";
    static constexpr std::string_view kRecipeFileName = "recipe.json";
    // A sync service's placeholder for a "recipe.json" not downloaded yet; counts as present.
    static constexpr std::string_view kRecipePlaceholderName = ".recipe.json.icloud";

    explicit RAWHandoffStore(RAWHandoffServices services);
    // Runs the operations already queued; their completions are still posted.
    ~RAWHandoffStore();
    RAWHandoffStore(const RAWHandoffStore&) = delete;
    RAWHandoffStore& operator=(const RAWHandoffStore&) = delete;

    // The folder the setting names (an absolute path), else <data home>/Quorvel/Handoff.
    // Whether it exists is checked by each operation. Any thread.
    std::filesystem::path handoffFolderLocation() const;

    // Lists the item folders in name order, hidden names skipped. A name that is not a UUID is
    // ignored; every other one is read (by the lower-case form of its UUID) and either kept
    // or, whatever its failure, counted as pending. Kept items are sorted by capture time,
    // newest first, equal times in name order. Fails only when the folder is unavailable or
    // cannot be listed.
    void items(std::function<void(HandoffResult<HandoffListing>)> completion);

    // Merges `recipe` into the item's "recipe.json" and its conflict versions by time, writes
    // the winner (pretty-printed, keys sorted at every level, atomically, keeping the file's
    // mode), marks every conflict version resolved and returns what the file holds afterwards.
    // Fails, writing nothing, when the item folder is missing or not a plain folder, or when an
    // existing recipe or version cannot be read or decoded.
    void writeRecipe(RAWHandoffRecipe recipe, Uuid photoID,
                     std::function<void(HandoffResult<RAWHandoffRecipe>)> completion);

    // Reads the item afresh and opens its original; an empty original is invalidItem, one over
    // HandoffOriginal::maximumBytes fails as "File too large" (EFBIG).
    void loadItem(Uuid id, std::function<void(HandoffResult<LoadedHandoffItem>)> completion);

    // Blocks until every operation queued so far has run and posted its completion; the
    // completions run when the main executor gets to them. For tests and shut-down.
    void waitUntilIdle();

private:
    template <class T, class Operation>
    void run(Operation operation, std::function<void(HandoffResult<T>)> completion);

    RAWHandoffServices services_;
    NoConflictVersions noConflictVersions_;
    std::unique_ptr<SerialQueue> queue_;  // destroyed first: its jobs use the members above
};

}  // namespace quorvel
