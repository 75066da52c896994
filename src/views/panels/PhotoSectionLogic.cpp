#include "views/panels/PhotoSectionLogic.hpp"

#include "appmodel/AppModel.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/panels/ActivePhoto.hpp"

namespace quorvel {

PhotoSectionLogic::PhotoSectionLogic(QObject* parent) : QObject(parent) {}

PhotoSectionLogic::~PhotoSectionLogic() {
    for (const auto& c : connections_) disconnect(c);
}

QObject* PhotoSectionLogic::modelObject() const { return model_; }

AppModel* PhotoSectionLogic::model() const { return model_; }

void PhotoSectionLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void PhotoSectionLogic::setModel(AppModel* model) {
    if (model == model_) return;
    model_ = model;
    watch();
}

QObject* PhotoSectionLogic::activePhotoObject() const { return photo_; }

void PhotoSectionLogic::setActivePhotoObject(QObject* photo) { setActivePhoto(qobject_cast<ActivePhoto*>(photo)); }

void PhotoSectionLogic::setActivePhoto(ActivePhoto* photo) {
    if (photo == photo_) return;
    photo_ = photo;
    watch();
}

void PhotoSectionLogic::watch() {
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (photo_) connections_.push_back(connect(photo_, &ActivePhoto::photoChanged, this, &PhotoSectionLogic::changed));
    if (model_) {
        connections_.push_back(connect(model_, &AppModel::changed, this, &PhotoSectionLogic::changed));
        connections_.push_back(
            connect(model_->editState(), &EditSessionState::canvasToolChanged, this, &PhotoSectionLogic::changed));
    }
    emit changed();
}

LookRecipe PhotoSectionLogic::recipe() const { return photo_ ? photo_->recipe() : uneditedLookRecipe(); }

QString PhotoSectionLogic::countBadge(std::size_t count) { return count == 0 ? QString() : QString::number(count); }

}  // namespace quorvel
