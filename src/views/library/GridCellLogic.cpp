/*
 * Works out how a grid cell looks from its photo record and flags, and carries out the cell's
 * clicks and drags on the model. The appearance is computed once, in the GridCellLogic
 * constructor, and reads no model. The actions share prepare(), which settles the selection first,
 * because the model's rating and flag setters are given no photo.
 */
#include "views/library/GridCellLogic.hpp"

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"

namespace quorvel {

double gridCellAspect(int pixelWidth, int pixelHeight) {
    const double aspect = pixelWidth >= 1 && pixelHeight >= 1
                              ? static_cast<double>(pixelWidth) / static_cast<double>(pixelHeight)
                              : 4.0 / 3.0;
    // Limits extreme shapes: 6000 x 4000 stays 1.5, a 6000 x 2000 panorama goes from 3 to 1.8, and
    // 1000 x 2000 from 0.5 to 0.62.
    return std::clamp(aspect, 0.62, 1.8);
}

// The longer side fills the inner square. For side 206 and aspect 1.6 the inner side is 200, the
// picture 200 x 125 and the print 206 x 131. A side under 6 leaves no picture, only the mount.
GridCellPrint gridCellPrint(double side, double aspect) {
    const double inner = std::max(side - 2 * kGridCellMount, 0.0);
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(aspect > 0)) aspect = 4.0 / 3.0;
    const double width = aspect >= 1 ? inner : inner * aspect;
    const double height = aspect >= 1 ? inner / aspect : inner;
    return {width + 2 * kGridCellMount, height + 2 * kGridCellMount};
}

GridCellLogic::GridCellLogic(const CatalogPhoto& photo, GridCellFlags flags) {
    aspect = gridCellAspect(photo.pixelWidth, photo.pixelHeight);
    edited = photo.isEdited();
    isRAW = photo.format != CaptureFormat::processed;
    if (photo.cullingScore) {
        const PhotoCullingScore& score = *photo.cullingScore;
        // A measure that was not recorded gives no warning, and the limits are strict: exactly
        // 0.35 or 20 does not warn.
        if (score.eyesOpen && *score.eyesOpen < 0.35) warnings.emplace_back("Blink");
        if (score.sharpness && *score.sharpness < 20) warnings.emplace_back("Blur");
    }
    if (photo.flag == PhotoFlag::pick) badges.push_back(GridCellBadge::pick);
    if (photo.flag == PhotoFlag::reject) badges.push_back(GridCellBadge::reject);
    if (flags.isMissing) badges.push_back(GridCellBadge::missingOriginal);
    chipSlider = edited;
    chipRAW = isRAW;
    outlineWidth = flags.active ? 2 : flags.selected ? 1.25 : 0;
    opacity = photo.flag == PhotoFlag::reject ? 0.38 : 1;
    lookName = std::string(displayName(photo.recipe.look));
    if (photo.copyName) copyName = *photo.copyName;
}

std::string dragPayload(const Uuid& photo, bool selected, AppModel& model) {
    if (!model.catalog().photo(photo)) return {};
    if (!selected || model.selection().size() <= 1) return photo.text();
    std::string payload;
    for (const Uuid& id : model.targetIDs()) {
        if (!payload.empty()) payload += ',';
        payload += id.text();
    }
    return payload.empty() ? photo.text() : payload;
}

int dotRating(int rating, int dot) { return dot == rating ? 0 : dot; }

std::string dotAccessibilityName(int dot) {
    return "Rate " + std::to_string(dot) + " star" + (dot == 1 ? "" : "s");
}

namespace {

// Whether the photo still exists; selects it alone first unless it is selected.
bool prepare(AppModel& model, const Uuid& photo) {
    if (!model.catalog().photo(photo)) return false;
    // A photo already in the selection leaves it untouched, so the action reaches the other
    // targets as well.
    if (!model.selection().contains(photo)) model.select(photo, false, false);
    return true;
}

}  // namespace

void rateFromCell(AppModel& model, const Uuid& photo, int rating) {
    if (prepare(model, photo)) model.setRating(rating);
}

void togglePickFromCell(AppModel& model, const Uuid& photo) {
    const auto record = model.catalog().photo(photo);
    if (!record || !prepare(model, photo)) return;
    // The clicked photo decides for all targets: clicking a picked one clears the flag even on
    // targets that were not picked.
    model.setFlag(record->flag == PhotoFlag::pick ? PhotoFlag::none : PhotoFlag::pick);
}

void toggleRejectFromCell(AppModel& model, const Uuid& photo) {
    const auto record = model.catalog().photo(photo);
    if (!record || !prepare(model, photo)) return;
    model.setFlag(record->flag == PhotoFlag::reject ? PhotoFlag::none : PhotoFlag::reject);
}

}  // namespace quorvel
