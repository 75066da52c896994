// Recipes that arrive from the phone (through the handoff folder or over the local link) and
// originals the link receives again for photos the library already holds.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "catalog/Catalog.hpp"
#include "platform/base/Check.hpp"
#include "model/RAWHandoffRecipe.hpp"
#include "platform/json/JsonEncoding.hpp"

namespace quorvel {

namespace {

// A recipe the renderer refuses, or one holding a NaN or infinity (which could never be saved
// and would fail every later save of the library), is not taken.
bool isAcceptable(const LookRecipe& recipe) {
    if (recipe.unsupportedVersionMessage()) return false;
    try {
        (void)recipe.toJson();
        return true;
    } catch (const JsonEncodingError&) {
        return false;
    }
}

}  // namespace

bool Catalog::applyHandoffRecipe(const RAWHandoffRecipe& incoming, const Uuid& photoID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto position = index_.find(photoID);
    if (position == index_.end()) return false;
    CatalogPhoto& photo = photos_[position->second];
    // Only photos that came through the handoff folder take its recipes.
    if (!photo.handoffModifiedAt) return false;

    const double phoneTime = incoming.modifiedAt;
    const double libraryTime = *photo.handoffModifiedAt;
    if (!std::isfinite(phoneTime) || !std::isfinite(libraryTime)) return false;
    // A time the library could not write as its edit date would make the library unsaveable.
    if (!incoming.modifiedDate().hasISO8601Form()) return false;
    if (phoneTime < libraryTime) return false;
    if (phoneTime == libraryTime && incoming.recipe == photo.recipe) return false;
    if (!isAcceptable(incoming.recipe)) return false;

    photo.recipe = incoming.recipe;
    photo.editedAt = incoming.modifiedDate();
    photo.handoffModifiedAt = phoneTime;
    // The phone's own recipe is not echoed back: no handoff callback.
    finishPhoneRecipeMerge(photoID);
    return true;
}

bool Catalog::applySyncedRecipe(const RAWHandoffRecipe& incoming, const Uuid& photoID) {
    QUORVEL_CHECK(onMainExecutor());
    const auto position = index_.find(photoID);
    if (position == index_.end()) return false;
    CatalogPhoto& photo = photos_[position->second];
    // Only photos received over the link take its recipes.
    if (!photo.syncSHA256) return false;

    const double phoneTime = incoming.modifiedAt;
    if (!std::isfinite(phoneTime) || !incoming.modifiedDate().hasISO8601Form()) return false;
    // The last recipe taken from the phone, and the library's own last edit: a phone recipe
    // older than either is stale.
    double base = 0;
    if (photo.editedAt)
        base = std::max(photo.syncRecipeAt.value_or(0), photo.editedAt->millisecondsSince1970());
    else if (photo.syncRecipeAt && *photo.syncRecipeAt > 0)
        base = *photo.syncRecipeAt;
    if (!(phoneTime > base)) return false;
    if (!isAcceptable(incoming.recipe)) return false;

    photo.recipe = incoming.recipe;
    photo.editedAt = incoming.modifiedDate();
    photo.syncRecipeAt = phoneTime;
    finishPhoneRecipeMerge(photoID);
    return true;
}

void Catalog::finishPhoneRecipeMerge(const Uuid& photoID) {
    saveTracker_.photoChanged(photoID);

    photosDidChange(PhotoListChange::recipesOnly);
    // Summaries and the visible list follow recipe changes through this signal, whichever road
    // the recipe came by.
    recipesDidChange.send({photoID});
    scheduleSave();
}

void Catalog::replaceOriginal(const Uuid& photoID, const std::filesystem::path& file, std::int64_t fileSize,
                              const std::string& sha256) {
    QUORVEL_CHECK(onMainExecutor());
    const auto position = index_.find(photoID);
    if (position == index_.end()) return;
    CatalogPhoto& photo = photos_[position->second];

    const std::string oldKey = photo.duplicateKey();
    photo.path = file.string();
    photo.filename = file.filename().string();
    photo.fileSize = fileSize;
    photo.isManaged = true;
    photo.syncSHA256 = sha256;
    saveTracker_.photoChanged(photoID);

    // Only this photo's duplicate key can have changed. Renumbering every sort order here would
    // hand the next new photo an order below rows already saved, and reorder the library on
    // the next load.
    if (const std::string newKey = photo.duplicateKey(); newKey != oldKey) {
        duplicateKeyCounts_.release(oldKey);
        duplicateKeyCounts_.add(newKey);
    }

    photosDidChange(PhotoListChange::structural, {photoID});
    scheduleSave();
}

}  // namespace quorvel
