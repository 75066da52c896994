/*
 * Swaps the bound model and photo for the panel logics. Both setters work in the same order: drop
 * the old connections, store the pointer, connect the new object, then call inputReplaced, so a
 * subclass hook already sees the new input.
 */
#include "views/panels/PanelLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/panels/ActivePhoto.hpp"

namespace quorvel {

PanelLogic::PanelLogic(QObject* parent) : QObject(parent) {}

PanelLogic::~PanelLogic() = default;

QObject* PanelLogic::modelObject() const { return model_; }

AppModel* PanelLogic::model() const { return model_; }

// An object of another type casts to null, which unbinds the model just as setting null does.
void PanelLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void PanelLogic::setModel(AppModel* model) {
    if (model == model_) return;
    for (const auto& c : modelConnections_) disconnect(c);
    modelConnections_.clear();
    model_ = model;
    if (model) modelConnections_ = watchModel(*model);
    inputReplaced(Input::model);
}

QObject* PanelLogic::activePhotoObject() const { return photo_; }

ActivePhoto* PanelLogic::activePhoto() const { return photo_; }

void PanelLogic::setActivePhotoObject(QObject* photo) { setActivePhoto(qobject_cast<ActivePhoto*>(photo)); }

void PanelLogic::setActivePhoto(ActivePhoto* photo) {
    if (photo == photo_) return;
    // Before the first photo this is a default Connection, and disconnecting it does nothing.
    disconnect(photoConnection_);
    photo_ = photo;
    if (photo) photoConnection_ = connect(photo, &ActivePhoto::photoChanged, this, [this] { shownPhotoChanged(); });
    inputReplaced(Input::activePhoto);
}

LookRecipe PanelLogic::recipe() const { return photo_ ? photo_->recipe() : uneditedLookRecipe(); }

}  // namespace quorvel
