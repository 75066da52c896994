#include "views/library/BatchBarLogic.hpp"

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/library/ColorLabelTitle.hpp"
#include "views/library/PhotoMenus.hpp"

namespace quorvel {

BatchBarLogic::BatchBarLogic(QObject* parent) : QObject(parent) { refresh(); }

QObject* BatchBarLogic::model() const { return model_; }

void BatchBarLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (appModel) {
        for (auto signal : {&AppModel::changed, &AppModel::selectedCountChanged})
            connections_.push_back(connect(appModel, signal, this, &BatchBarLogic::refresh));
    }
    emit modelChanged();
    refresh();
}

void BatchBarLogic::refresh() {
    const std::size_t selected = model_ ? model_->selection().size() : 0;
    const bool shown = selected >= 2;
    const QString count = QString::fromStdString(countText(selected));
    const QVariantList items = presetMenuItems(presetMenuSections(
        model_ ? model_->presets().presets() : std::vector<UserPreset>{}, EmptyUserPresets::leftOut));
    if (shown != shown_) {
        shown_ = shown;
        emit shownChanged();
    }
    if (count != countText_) {
        countText_ = count;
        emit countTextChanged();
    }
    if (items != presetItems_) {
        presetItems_ = items;
        emit presetItemsChanged();
    }
}

QStringList BatchBarLogic::ratingEntries() {
    QStringList out{QStringLiteral("None")};
    QString stars;
    for (int n = 1; n <= 5; ++n) out.push_back(stars += QChar(0x2605));
    return out;
}

QStringList BatchBarLogic::labelEntries() {
    QStringList out;
    for (ColorLabel label : allColorLabels()) out.push_back(QString::fromUtf8(colorLabelTitle(label)));
    return out;
}

QVariantList BatchBarLogic::filmEntries() {
    QVariantList out;
    for (const PhotoMenuEntry& entry : filmMenuEntries())
        out.push_back(QVariantMap{{"id", QString::fromStdString(entry.id)}, {"title", QString::fromStdString(entry.title)}});
    return out;
}

void BatchBarLogic::pick() {
    if (model_) model_->setFlag(PhotoFlag::pick);
}

void BatchBarLogic::reject() {
    if (model_) model_->setFlag(PhotoFlag::reject);
}

void BatchBarLogic::rate(int rating) {
    if (model_ && rating >= 0 && rating <= 5) model_->setRating(rating);
}

void BatchBarLogic::label(int label) {
    if (model_ && label >= 0 && label <= static_cast<int>(ColorLabel::purple))
        model_->setColorLabel(static_cast<ColorLabel>(label));
}

void BatchBarLogic::applyFilm(const QString& look) {
    if (!model_) return;
    const auto chosen = photoLookFromRaw(look.toStdString());
    if (!chosen || *chosen == PhotoLook::auto_) return;
    model_->applyLookToPhotos(*chosen, model_->targetIDs());
}

void BatchBarLogic::applyPreset(const QString& id, bool user) {
    if (model_) applyPresetEntry(*model_, id.toStdString(), user, model_->targetIDs());
}

void BatchBarLogic::sync() {
    if (model_) model_->setShowSync(true);
}

void BatchBarLogic::compare() {
    if (model_) model_->gridState()->setViewMode(LibraryViewMode::compare);
}

void BatchBarLogic::survey() {
    if (model_) model_->gridState()->setViewMode(LibraryViewMode::survey);
}

void BatchBarLogic::edit() {
    if (!model_) return;
    if (const auto id = editTarget(*model_)) model_->openInEditor(*id);
}

std::string BatchBarLogic::countText(std::size_t selected) { return std::to_string(selected) + " selected"; }

std::optional<Uuid> BatchBarLogic::editTarget(AppModel& model) {
    if (model.activeID()) return model.activeID();
    const std::vector<Uuid> targets = model.targetIDs();
    if (!targets.empty()) return targets.front();
    const PhotoIDSet& selection = model.selection();
    if (selection.empty()) return std::nullopt;
    for (const CatalogPhoto& photo : model.catalog().photos())
        if (selection.contains(photo.id)) return photo.id;
    return std::nullopt;
}

}  // namespace quorvel
