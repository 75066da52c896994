// Removing photos (with their thumbnails and, on request, their managed originals, which go to
// the user's Trash and are never deleted), snapshots of recipes, and virtual copies.
#include <algorithm>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "catalog/Catalog.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/files/Trash.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

fs::path thumbnailLocation(const fs::path& library, const Uuid& id) {
    return library / "Thumbnails" / (id.text() + ".jpg");
}

}  // namespace

void Catalog::removePhotos(const std::unordered_set<Uuid>& ids, bool moveOriginalsToTrash) {
    QUORVEL_CHECK(onMainExecutor());
    if (ids.empty()) return;
    std::vector<CatalogPhoto> removed;
    std::size_t lowest = std::numeric_limits<std::size_t>::max();
    for (const Uuid& id : ids) {
        const auto position = index_.find(id);
        if (position == index_.end()) continue;
        removed.push_back(photos_[position->second]);
        lowest = std::min(lowest, position->second);
    }
    if (removed.empty()) return;

    // The kept records close up in place: copying them would copy the whole library to
    // remove one photo of it. The record at `lowest` is removed, so each kept one after it
    // moves to a lower place (never onto itself).
    std::size_t keptCount = lowest;
    for (std::size_t i = lowest; i < photos_.size(); ++i) {
        if (ids.contains(photos_[i].id)) continue;
        photos_[keptCount] = std::move(photos_[i]);
        photoSortOrders_[keptCount] = photoSortOrders_[i];
        ++keptCount;
    }
    photos_.erase(photos_.begin() + static_cast<std::ptrdiff_t>(keptCount), photos_.end());
    photoSortOrders_.resize(keptCount);

    std::unordered_set<std::string> remainingPaths;
    if (moveOriginalsToTrash)
        for (const CatalogPhoto& photo : photos_) remainingPaths.insert(photo.path);

    std::unordered_set<Uuid> missing = missingIDs_;
    bool missingChanged = false;
    for (const CatalogPhoto& photo : removed) {
        index_.erase(photo.id);
        duplicateKeyCounts_.release(photo.duplicateKey());
        saveTracker_.photoRemoved(photo.id);
        missingChanged |= missing.erase(photo.id) > 0;
    }
    for (std::size_t position = lowest; position < photos_.size(); ++position) index_.assign(photos_[position].id, position);

    photosDidChange();
    if (missingChanged) setMissingIDs(std::move(missing));

    std::vector<PhotoCollection> collections = collections_;
    bool collectionsChanged = false;
    for (PhotoCollection& collection : collections)
        collectionsChanged |= std::erase_if(collection.photoIDs, [&ids](const Uuid& id) { return ids.contains(id); }) > 0;
    if (collectionsChanged) setCollections(std::move(collections));

    // File work never undoes the catalog change; failures are ignored.
    std::vector<fs::path> thumbnails;
    std::unordered_set<std::string> trashed;
    for (const CatalogPhoto& photo : removed) {
        std::error_code ignored;
        thumbnails.push_back(thumbnailLocation(libraryURL_, photo.id));
        fs::remove(thumbnails.back(), ignored);
        if (!moveOriginalsToTrash || !photo.isManaged || photo.path.empty()) continue;
        // An original another photo still uses (a virtual copy that stays) stays in place; one
        // shared by several removed photos goes to the Trash once.
        if (remainingPaths.contains(photo.path) || !trashed.insert(photo.path).second) continue;
        (void)moveToTrash(photo.path);
    }
    // A thumbnail write or copy queued before the removal would bring a file back for a photo
    // that is gone; removing again behind it leaves no orphan.
    saveQueue_->async([thumbnails = std::move(thumbnails)] {
        std::error_code ignored;
        for (const fs::path& thumbnail : thumbnails) fs::remove(thumbnail, ignored);
    });

    scheduleSave();
}

std::optional<PhotoSnapshot> Catalog::createSnapshot(const std::string& name, const Uuid& photoID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto position = index_.find(photoID);
    if (position == index_.end()) return std::nullopt;
    const CatalogPhoto& photo = photos_[position->second];

    PhotoSnapshot snapshot;
    snapshot.id = Uuid::random();
    snapshot.name = trimmedWhitespaceAndNewlines(name);
    // Numbered by count, not by the names already there.
    if (snapshot.name.empty()) snapshot.name = "Snapshot " + std::to_string(photo.snapshots.size() + 1);
    snapshot.createdAt = currentTime();
    snapshot.recipe = photo.recipe;

    updatePhoto(photoID, appendSnapshotBody(snapshot));
    // A snapshot the library refused (a name that could never be saved) was not made.
    const std::vector<PhotoSnapshot>& stored = photos_[index_.at(photoID)].snapshots;
    if (stored.empty() || stored.back().id != snapshot.id) return std::nullopt;
    return snapshot;
}

std::optional<LookRecipe> Catalog::restoreSnapshot(const Uuid& snapshotID, const Uuid& photoID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto position = index_.find(photoID);
    if (position == index_.end()) return std::nullopt;
    const std::vector<PhotoSnapshot>& snapshots = photos_[position->second].snapshots;
    const auto snapshot =
        std::find_if(snapshots.begin(), snapshots.end(), [&](const PhotoSnapshot& s) { return s.id == snapshotID; });
    if (snapshot == snapshots.end()) return std::nullopt;

    LookRecipe recipe = snapshot->recipe;
    setRecipes({{photoID, recipe}});
    return recipe;
}

Catalog::PhotoEdit Catalog::appendSnapshotBody(PhotoSnapshot snapshot) {
    return [snapshot = std::move(snapshot)](CatalogPhoto& photo) { photo.snapshots.push_back(snapshot); };
}

Catalog::PhotoEdit Catalog::deleteSnapshotBody(Uuid snapshotID) {
    return [snapshotID](CatalogPhoto& photo) {
        std::erase_if(photo.snapshots, [&](const PhotoSnapshot& s) { return s.id == snapshotID; });
    };
}

std::optional<CatalogPhoto> Catalog::createVirtualCopy(const Uuid& photoID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto position = index_.find(photoID);
    if (position == index_.end()) return std::nullopt;
    const CatalogPhoto& source = photos_[position->second];

    // Copies of a copy belong to the same root.
    const Uuid root = source.virtualCopyOf.value_or(source.id);
    std::unordered_set<std::string> usedNames;
    for (const CatalogPhoto& photo : photos_)
        if (photo.virtualCopyOf == root && photo.copyName) usedNames.insert(*photo.copyName);
    std::string name;
    for (int n = 1;; ++n) {
        name = "Copy " + std::to_string(n);
        if (!usedNames.contains(name)) break;
    }

    CatalogPhoto copy = source;
    copy.id = Uuid::random();
    copy.virtualCopyOf = root;
    copy.copyName = name;
    copy.handoffModifiedAt.reset();
    copy.snapshots.clear();
    if (source.isEdited())
        copy.editedAt = currentTime();
    else
        copy.editedAt.reset();

    addPhotos({copy}, source.importBatch, false);
    if (!index_.contains(copy.id)) return std::nullopt;

    saveQueue_->async([from = thumbnailLocation(libraryURL_, photoID), to = thumbnailLocation(libraryURL_, copy.id),
                       weak = weakSelf(), executor = services_.executor, id = copy.id] {
        copyThumbnailFile(from, to, weak, *executor, id);
    });
    return copy;
}

}  // namespace quorvel
