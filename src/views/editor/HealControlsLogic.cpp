/*
 * Relays between the heal panel and the model. Reads go straight to the edit session or the
 * catalog, so no copy of the radius, tool or spots is kept here. Every relevant model signal is
 * folded into the one changed signal, on which the bound properties are read again. Writes go to
 * the session for tool and size, and through AppModel::setRecipe for spots.
 */
#include "views/editor/HealControlsLogic.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

HealControlsLogic::HealControlsLogic(QObject* parent) : QObject(parent) {}

QObject* HealControlsLogic::modelObject() const { return model_; }

void HealControlsLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void HealControlsLogic::setModel(AppModel* model) {
    if (model == model_) return;
    model_ = model;
    connectModel();
    emit changed();
}

// Has to run after model_ is replaced: it drops the connections to the old model and its session,
// then connects to the new ones. Without the first step a previous model that is still alive would
// go on triggering changed.
void HealControlsLogic::connectModel() {
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    if (!model_) return;
    EditSessionState* state = model_->editState();
    connections_.push_back(connect(model_, &AppModel::changed, this, &HealControlsLogic::changed));
    connections_.push_back(connect(state, &EditSessionState::canvasToolChanged, this, &HealControlsLogic::changed));
    connections_.push_back(connect(state, &EditSessionState::healRadiusChanged, this, &HealControlsLogic::changed));
    connections_.push_back(connect(state, &EditSessionState::healWorkingChanged, this, &HealControlsLogic::changed));
}

QString HealControlsLogic::photoIDText() const {
    return photoID_ ? QString::fromStdString(photoID_->text()) : QString();
}

void HealControlsLogic::setPhotoIDText(const QString& text) {
    // Empty text means no photo and is not given to the parser.
    setPhotoID(text.isEmpty() ? std::nullopt : Uuid::parse(text.toStdString()));
}

void HealControlsLogic::setPhotoID(std::optional<Uuid> id) {
    if (id == photoID_) return;
    photoID_ = std::move(id);
    emit changed();
}

bool HealControlsLogic::markOnPhoto() const {
    return model_ && model_->editState()->canvasTool() == ActiveEditCanvasTool::heal;
}

void HealControlsLogic::setMarkOnPhoto(bool on) {
    if (!model_) return;
    // The state object stores only a real change.
    model_->editState()->setCanvasTool(on ? ActiveEditCanvasTool::heal : ActiveEditCanvasTool::none);
}

bool HealControlsLogic::working() const { return model_ && model_->editState()->healWorking(); }

// Counts the spots of photoID_, whereas undoLast and clearAll work on the model's active photo.
// With no model or no such photo the count is 0, which also disables the buttons.
int HealControlsLogic::spotCount() const {
    if (!model_) return 0;
    const std::optional<CatalogPhoto> photo = model_->catalog().photo(photoID_);
    return photo ? static_cast<int>(photo->recipe.healSpots.size()) : 0;
}

QString HealControlsLogic::spotCountText(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" spot") : QStringLiteral(" spots"));
}

// Without a model the slider rests at 3. A stored radius of 20 is shown as 12 but stays 20 until
// the slider writes.
double HealControlsLogic::sizeValue() const {
    const double radius = model_ ? model_->editState()->healRadius() : 3.0;
    return std::clamp(radius, kSizeLower, kSizeUpper);
}

QString HealControlsLogic::hint() {
    return QStringLiteral("Click or brush over a spot. Use [ and ] to resize. Healed on this computer.");
}

void HealControlsLogic::writeSize(double value) {
    // std::clamp passes NaN through, so non-finite values are turned away before it.
    if (!model_ || !std::isfinite(value)) return;
    const double clamped = std::clamp(value, kSizeLower, kSizeUpper);
    // Compares with the stored radius, not the clamped one shown: with 20 stored, writing 12 does
    // store 12.
    if (clamped != model_->editState()->healRadius()) model_->editState()->setHealRadius(clamped);
}

// Edits a copy of the recipe and hands it back whole, so the change goes through setRecipe. With
// no spots the recipe is passed back unchanged.
void HealControlsLogic::undoLast() {
    if (!model_) return;
    std::optional<CatalogPhoto> photo = model_->catalog().photo(model_->activeID());
    if (!photo) return;
    LookRecipe recipe = photo->recipe;
    if (!recipe.healSpots.empty()) recipe.healSpots.pop_back();
    model_->setRecipe(recipe);
}

void HealControlsLogic::clearAll() {
    if (!model_) return;
    std::optional<CatalogPhoto> photo = model_->catalog().photo(model_->activeID());
    if (!photo) return;
    LookRecipe recipe = photo->recipe;
    recipe.healSpots.clear();
    model_->setRecipe(recipe);
}

}  // namespace quorvel
