/*
 * Holds a copy of the photo the loupe shows and turns its controls into model calls. refresh picks
 * the photo and, on a difference, updates the cached texts and aspect and emits one signal for
 * them all. Toggles are decided from that copy while the model applies the result to its targets,
 * so with a pick shown togglePick sends none for the whole target set.
 */
#include "views/library/LoupeLogic.hpp"

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"
#include "views/library/ColorLabelTitle.hpp"
#include "views/library/GridCellLogic.hpp"

namespace quorvel {

LoupeLogic::LoupeLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::hasActivePhotoChanged}, parent) {}

void LoupeLogic::refresh() {
    std::optional<CatalogPhoto> photo;
    if (appModel()) photo = shownPhoto(appModel()->activeID(), appModel()->catalog(), appModel()->visibleIDs().ids);
    // A changed rating or flag on the same photo gets past this comparison, while unrelated model
    // signals stop here.
    if (photo == photo_) return;
    photo_ = std::move(photo);
    aspect_ = photo_ ? printAspect(photo_->pixelWidth, photo_->pixelHeight) : 4.0 / 3.0;
    lookName_ = photo_ ? QString::fromUtf8(displayName(photo_->recipe.look)) : QString();
    exposureSummary_ = photo_ ? QString::fromStdString(photo_->info.exposureSummary()) : QString();
    emit shownChanged();
}

QStringList LoupeLogic::swatchNames() {
    QStringList out;
    for (ColorLabel label : allColorLabels())
        if (label != ColorLabel::none) out.push_back(QString::fromUtf8(colorLabelTitle(label)));
    return out;
}

void LoupeLogic::previous() {
    if (appModel()) appModel()->moveActive(-1, false);
}

void LoupeLogic::next() {
    if (appModel()) appModel()->moveActive(1, false);
}

void LoupeLogic::togglePick() {
    if (appModel() && photo_) appModel()->setFlag(pickAction(photo_->flag));
}

void LoupeLogic::toggleReject() {
    if (appModel() && photo_) appModel()->setFlag(rejectAction(photo_->flag));
}

void LoupeLogic::rateDot(int dot) {
    if (appModel() && photo_ && dot >= 1 && dot <= 5) appModel()->setRating(dotRating(photo_->rating, dot));
}

void LoupeLogic::rate(int rating) {
    if (appModel() && photo_ && rating >= 0 && rating <= 5) appModel()->setRating(rating);
}

void LoupeLogic::chooseSwatch(int label) {
    // Label 0 is refused because no swatch stands for it; choosing the current label again is what
    // clears it.
    if (!appModel() || !photo_ || label < 1 || label > static_cast<int>(ColorLabel::purple)) return;
    appModel()->setColorLabel(swatchAction(photo_->colorLabel, static_cast<ColorLabel>(label)));
}

void LoupeLogic::edit() {
    if (appModel() && photo_) appModel()->openInEditor(photo_->id);
}

std::optional<CatalogPhoto> LoupeLogic::shownPhoto(const std::optional<Uuid>& activeID, const Catalog& catalog,
                                                   const std::vector<Uuid>& visibleIDs) {
    // An active id the catalog no longer knows falls through to the first visible photo.
    if (activeID)
        if (auto photo = catalog.photo(*activeID)) return photo;
    if (visibleIDs.empty()) return std::nullopt;
    return catalog.photo(visibleIDs.front());
}

double LoupeLogic::printAspect(int pixelWidth, int pixelHeight) {
    const double aspect = pixelWidth >= 1 && pixelHeight >= 1
                              ? static_cast<double>(pixelWidth) / static_cast<double>(pixelHeight)
                              : 4.0 / 3.0;
    // 6000 x 4000 gives 1.5 and passes; 10000 x 2000 gives 5 and is held to 2.2; 1000 x 4000 gives
    // 0.25 and is raised to 0.5.
    return std::clamp(aspect, kMinimumAspect, kMaximumAspect);
}

QSizeF LoupeLogic::printSize(double stageWidth, double stageHeight, double aspect) {
    const double width = std::max(0.0, stageWidth - 56);
    const double height = std::max(0.0, stageHeight - 56);
    // Written as a negation so that NaN is caught too; the result is then a default QSizeF, which
    // Qt treats as invalid.
    if (!(aspect > 0)) return {};
    // A 1056 x 656 stage leaves 1000 x 600: aspect 1.5 is bound by the height and gives 900 x 600,
    // aspect 2 by the width and gives 1000 x 500.
    const double fitted = std::min(width, height * aspect);
    return {fitted, fitted / aspect};
}

PhotoFlag LoupeLogic::pickAction(PhotoFlag current) {
    return current == PhotoFlag::pick ? PhotoFlag::none : PhotoFlag::pick;
}

PhotoFlag LoupeLogic::rejectAction(PhotoFlag current) {
    return current == PhotoFlag::reject ? PhotoFlag::none : PhotoFlag::reject;
}

ColorLabel LoupeLogic::swatchAction(ColorLabel current, ColorLabel swatch) {
    return current == swatch ? ColorLabel::none : swatch;
}

}  // namespace quorvel
