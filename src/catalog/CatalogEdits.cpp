// Looking up, adding and changing photos. Every change assigns the photo list once, steps a
// counter, signals, marks the changed rows for the next save and restarts the save debounce.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "catalog/Catalog.hpp"
#include "platform/json/JsonEncoding.hpp"
#include "platform/base/Check.hpp"

namespace quorvel {

namespace {

// A photo or recipe that cannot be encoded (a NaN or infinity, text that is not UTF-8) could
// never be saved, and would fail every later save of the whole library with it.
bool canEncode(const CatalogPhoto& photo) {
    // The encoded form is thrown away; the trial run is there to learn whether a save could write
    // this record. An exception other than JsonEncodingError passes through to the caller.
    try {
        (void)photo.encoded();
        return true;
    } catch (const JsonEncodingError&) {
        return false;
    }
}

// Enough for setRecipes, which puts in nothing but a recipe and time stamps; the rest of the photo
// need not be encoded again.
bool canEncode(const LookRecipe& recipe) {
    try {
        (void)encodeJson(recipe.toJson());
        return true;
    } catch (const JsonEncodingError&) {
        return false;
    }
}

// Map keys are unique, so updatePhotosImpl meets each photo once. Their order is unspecified, so
// no edit may depend on it.
template <class Map>
std::vector<Uuid> keysOf(const Map& map) {
    std::vector<Uuid> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

std::vector<Uuid> listOf(const std::unordered_set<Uuid>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

// Gives a copy because a reference into the list would dangle once an append makes it grow.
std::optional<CatalogPhoto> Catalog::photo(const std::optional<Uuid>& id) const {
    QUORVEL_CHECK(onMainExecutor());
    if (!id) return std::nullopt;
    const auto position = index_.find(*id);
    if (position == index_.end()) return std::nullopt;
    return photos_[position->second];
}

std::vector<Uuid> Catalog::addPhotos(const std::vector<CatalogPhoto>& photos, const Uuid& batch,
                                     bool setLastImportToBatch) {
    QUORVEL_CHECK(onMainExecutor());
    std::vector<Uuid> refused;
    if (photos.empty()) return refused;
    std::unordered_set<Uuid> seen;
    // Pointers into the caller's list, so refused and repeated records are never copied.
    std::vector<const CatalogPhoto*> kept;
    for (const CatalogPhoto& photo : photos) {
        if (index_.contains(photo.id)) continue;
        // The id is noted before the encoding test, so the first occurrence decides: a refused id
        // that comes again is neither reported twice nor added from its later record.
        if (!seen.insert(photo.id).second) continue;
        if (!canEncode(photo)) {
            refused.push_back(photo.id);
            continue;
        }
        kept.push_back(&photo);
    }
    if (kept.empty()) return refused;

    std::vector<CatalogPhoto> added;
    added.reserve(kept.size());
    const std::size_t n = photos_.size();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const CatalogPhoto& photo = *kept[k];
        // The index is filled ahead of the append. With 100 photos stored, the third kept photo (k
        // = 2) gets position 102; k counts kept photos only, so skipped ones leave no gap. Until
        // the insert below has run, these positions point past the end of the list.
        index_.assign(photo.id, n + k);
        duplicateKeyCounts_.add(photo.duplicateKey());
        photoSortOrders_.push_back(nextSortOrder_++);  // in step with the append below
        saveTracker_.photoChanged(photo.id);
        added.push_back(photo);
    }
    // Appended in place: the list is assigned once, without copying the library.
    photos_.insert(photos_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    // Announced only once list, index, key counts and sort orders agree again, as receivers may
    // read any of them.
    photosDidChange();
    if (setLastImportToBatch) {
        // Follows the append, so a receiver that looks up the new batch finds its photos. The
        // setter neither marks nor schedules a save, hence the explicit mark and the scheduleSave
        // below.
        setLastImport(batch);
        saveTracker_.metaChanged();
    }
    scheduleSave();
    return refused;
}

void Catalog::stampRecipeChange(CatalogPhoto& photo, Date now) const {
    photo.editedAt = now;
    // A photo without a handoff stamp gets none here. For one stamped 5000 ms, a clock reading
    // 1000 ms gives 5001 and a clock reading 9000 ms gives 9000.
    if (photo.handoffModifiedAt)
        // Rises with every change, also when the clock stands still or went back.
        photo.handoffModifiedAt = std::max(now.millisecondsSince1970(), *photo.handoffModifiedAt + 1);
}

void Catalog::notifyHandoff(const std::vector<Uuid>& ids) {
    if (ids.empty() || !handoffRecipeChanged_) return;
    // Called through a copy, because a callback that installs another one would otherwise destroy
    // the function while it is running.
    const auto callback = handoffRecipeChanged_;
    for (const Uuid& id : ids) callback(id);
}

void Catalog::updatePhoto(const Uuid& id, const PhotoEdit& edit) { updatePhotosImpl({id}, edit, {}); }

void Catalog::updatePhotos(const std::unordered_set<Uuid>& ids, const PhotoEdit& edit) {
    updatePhotosImpl(listOf(ids), edit, {});
}

// Works in two passes. The first runs the edit on copies and keeps those that differ and can be
// saved; the second stores them. An edit that throws therefore leaves the catalog as it was. The
// ids must not repeat: two copies of one photo would both start from the stored record, and the
// later would undo the earlier.
void Catalog::updatePhotosImpl(const std::vector<Uuid>& ids, const PhotoEdit& edit, UpdateOptions options) {
    QUORVEL_CHECK(onMainExecutor());
    if (ids.empty()) return;
    const Date now = currentTime();

    struct Kept {
        std::size_t position;
        CatalogPhoto photo;
        bool recipeChanged;
    };
    std::vector<Kept> kept;
    for (const Uuid& id : ids) {
        const auto position = index_.find(id);
        if (position == index_.end()) continue;
        const CatalogPhoto& stored = photos_[position->second];
        CatalogPhoto copy = stored;
        edit(copy);
        copy.id = id;  // the lookups are keyed by it
        // Compared before stamping, so a change of rating or keywords alone leaves the edit and
        // handoff stamps as they are.
        const bool recipeChanged = !(copy.recipe == stored.recipe);
        // A clock outside the years 0001-9999 gives a stamp that could never be saved.
        if (recipeChanged && !now.hasISO8601Form()) continue;
        if (recipeChanged) stampRecipeChange(copy, now);
        // An edit without effect, such as setting the rating a photo already has, causes no signal
        // and no save.
        if (copy == stored) continue;
        if (options.checkEncodable && !canEncode(copy)) continue;
        kept.push_back({position->second, std::move(copy), recipeChanged});
    }
    if (kept.empty()) return;

    std::vector<Uuid> handoffIDs;
    std::unordered_set<Uuid> changedIDs;
    for (Kept& change : kept) {
        CatalogPhoto& slot = photos_[change.position];
        // Building two key strings is skipped when neither field changed. The old key must be read
        // here, while the slot still holds the old record.
        if (slot.filename != change.photo.filename || slot.fileSize != change.photo.fileSize) {
            const std::string oldKey = slot.duplicateKey();
            const std::string newKey = change.photo.duplicateKey();
            if (newKey != oldKey) {
                duplicateKeyCounts_.release(oldKey);
                duplicateKeyCounts_.add(newKey);
            }
        }
        // The ids are read from the copy before it is moved into the slot below.
        saveTracker_.photoChanged(change.photo.id);
        if (change.recipeChanged && change.photo.handoffModifiedAt) handoffIDs.push_back(change.photo.id);
        changedIDs.insert(change.photo.id);
        slot = std::move(change.photo);
    }
    // Announced as structural even when only recipes changed; recipesDidChange is sent by
    // setRecipes, not from here.
    photosDidChange(PhotoListChange::structural, changedIDs);
    scheduleSave();
    notifyHandoff(handoffIDs);
}

void Catalog::setRecipes(const std::unordered_map<Uuid, LookRecipe>& recipes) {
    QUORVEL_CHECK(onMainExecutor());
    if (recipes.empty()) return;
    const Date now = currentTime();
    if (!now.hasISO8601Form()) return;  // every change would carry an unsaveable stamp

    // Positions stay valid through both loops, since nothing is added or removed in between. The
    // recipes are pointed to in the caller's map and copied only when stored.
    std::vector<std::pair<std::size_t, const LookRecipe*>> kept;
    for (const auto& [id, recipe] : recipes) {
        const auto position = index_.find(id);
        if (position == index_.end()) continue;
        if (photos_[position->second].recipe == recipe) continue;
        if (!canEncode(recipe)) continue;
        kept.emplace_back(position->second, &recipe);
    }
    if (kept.empty()) return;

    std::unordered_set<Uuid> changed;
    std::vector<Uuid> handoffIDs;
    for (const auto& [position, recipe] : kept) {
        CatalogPhoto& photo = photos_[position];
        photo.recipe = *recipe;
        stampRecipeChange(photo, now);
        if (photo.handoffModifiedAt) handoffIDs.push_back(photo.id);
        changed.insert(photo.id);
        saveTracker_.photoChanged(photo.id);
    }
    photosDidChange(PhotoListChange::recipesOnly);
    // Sent here because photosDidChange is not given the ids on this path. Index and duplicate
    // keys need no update, as a recipe touches neither file name nor size.
    recipesDidChange.send(changed);
    scheduleSave();
    notifyHandoff(handoffIDs);
}

// ---- Fixed-purpose updates ----------------------------------------------------------------

void Catalog::setCullingResults(const std::unordered_map<Uuid, PhotoCullingState>& states) {
    // The score is a number that may not be finite, so each result is tested; a photo that fails
    // keeps its old flag as well as its old score.
    updatePhotosImpl(keysOf(states), [&states](CatalogPhoto& photo) {
        const auto state = states.find(photo.id);
        if (state == states.end()) return;
        photo.flag = state->second.flag;
        photo.cullingScore = state->second.score;
    }, {.checkEncodable = true});
}

void Catalog::setRatings(const std::unordered_map<Uuid, int>& ratings) {
    // An integer always has a JSON form, so the trial encoding of every photo is left out.
    updatePhotosImpl(keysOf(ratings), [&ratings](CatalogPhoto& photo) {
        if (const auto rating = ratings.find(photo.id); rating != ratings.end()) photo.rating = rating->second;
    }, {.checkEncodable = false});
}

void Catalog::setColorLabels(const std::unordered_map<Uuid, ColorLabel>& labels) {
    updatePhotosImpl(keysOf(labels), [&labels](CatalogPhoto& photo) {
        if (const auto label = labels.find(photo.id); label != labels.end()) photo.colorLabel = label->second;
    }, {.checkEncodable = false});
}

void Catalog::setRating(const std::unordered_set<Uuid>& ids, int rating) {
    updatePhotosImpl(listOf(ids), [rating](CatalogPhoto& photo) { photo.rating = rating; }, {.checkEncodable = false});
}

void Catalog::setFlag(const std::unordered_set<Uuid>& ids, PhotoFlag flag) {
    updatePhotosImpl(listOf(ids), [flag](CatalogPhoto& photo) { photo.flag = flag; }, {.checkEncodable = false});
}

void Catalog::setColorLabel(const std::unordered_set<Uuid>& ids, ColorLabel label) {
    updatePhotosImpl(listOf(ids), [label](CatalogPhoto& photo) { photo.colorLabel = label; },
                     {.checkEncodable = false});
}

void Catalog::addKeyword(const std::unordered_set<Uuid>& ids, const std::string& keyword) {
    updatePhotosImpl(listOf(ids), [&keyword](CatalogPhoto& photo) {
        // A keyword already present leaves the copy equal to the stored photo, which
        // updatePhotosImpl then drops. New text may not be valid UTF-8, hence the encoding test.
        if (std::find(photo.keywords.begin(), photo.keywords.end(), keyword) == photo.keywords.end())
            photo.keywords.push_back(keyword);
    }, {.checkEncodable = true});
}

void Catalog::removeKeyword(const std::unordered_set<Uuid>& ids, const std::string& keyword) {
    // Removes every exact match; letter case counts.
    updatePhotosImpl(listOf(ids), [&keyword](CatalogPhoto& photo) { std::erase(photo.keywords, keyword); },
                     {.checkEncodable = false});
}

void Catalog::rejectIfUnflagged(const Uuid& id) {
    updatePhotosImpl({id}, [](CatalogPhoto& photo) {
        // A photo that already carries a flag keeps it and is not marked for saving.
        if (photo.flag == PhotoFlag::none) photo.flag = PhotoFlag::reject;
    }, {.checkEncodable = false});
}

void Catalog::setBenchmarkExposure(const Uuid& id, int step) {
    // Step 10 gives an exposure of 0.5, step -4 gives -0.2. This counts as a recipe change, so the
    // photo is stamped and, if it has a handoff stamp, reported to the handoff callback.
    updatePhotosImpl({id}, [step](CatalogPhoto& photo) { photo.recipe.exposure = step * 0.05; },
                     {.checkEncodable = false});
}

}  // namespace quorvel
