#include "views/library/LoupeLogic.hpp"

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"
#include "views/library/ColorLabelTitle.hpp"
#include "views/library/GridCellLogic.hpp"

namespace quorvel {

LoupeLogic::LoupeLogic(QObject* parent) : QObject(parent) {}

QObject* LoupeLogic::model() const { return model_; }

void LoupeLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (appModel) {
        for (auto signal : {&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::hasActivePhotoChanged})
            connections_.push_back(connect(appModel, signal, this, &LoupeLogic::refresh));
    }
    emit modelChanged();
    refresh();
}

void LoupeLogic::refresh() {
    std::optional<CatalogPhoto> photo;
    if (model_) photo = shownPhoto(model_->activeID(), model_->catalog(), model_->visibleIDs().ids);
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
    if (model_) model_->moveActive(-1, false);
}

void LoupeLogic::next() {
    if (model_) model_->moveActive(1, false);
}

void LoupeLogic::togglePick() {
    if (model_ && photo_) model_->setFlag(pickAction(photo_->flag));
}

void LoupeLogic::toggleReject() {
    if (model_ && photo_) model_->setFlag(rejectAction(photo_->flag));
}

void LoupeLogic::rateDot(int dot) {
    if (model_ && photo_ && dot >= 1 && dot <= 5) model_->setRating(dotRating(photo_->rating, dot));
}

void LoupeLogic::chooseSwatch(int label) {
    if (!model_ || !photo_ || label < 1 || label > static_cast<int>(ColorLabel::purple)) return;
    model_->setColorLabel(swatchAction(photo_->colorLabel, static_cast<ColorLabel>(label)));
}

void LoupeLogic::edit() {
    if (model_ && photo_) model_->openInEditor(photo_->id);
}

std::optional<CatalogPhoto> LoupeLogic::shownPhoto(const std::optional<Uuid>& activeID, const Catalog& catalog,
                                                   const std::vector<Uuid>& visibleIDs) {
    if (activeID)
        if (auto photo = catalog.photo(*activeID)) return photo;
    if (visibleIDs.empty()) return std::nullopt;
    return catalog.photo(visibleIDs.front());
}

double LoupeLogic::printAspect(int pixelWidth, int pixelHeight) {
    const double aspect = pixelWidth >= 1 && pixelHeight >= 1
                              ? static_cast<double>(pixelWidth) / static_cast<double>(pixelHeight)
                              : 4.0 / 3.0;
    return std::clamp(aspect, kMinimumAspect, kMaximumAspect);
}

QSizeF LoupeLogic::printSize(double stageWidth, double stageHeight, double aspect) {
    const double width = std::max(0.0, stageWidth - 56);
    const double height = std::max(0.0, stageHeight - 56);
    if (!(aspect > 0)) return {};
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
