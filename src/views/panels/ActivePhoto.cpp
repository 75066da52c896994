/*
 * Holds a copy of the active photo, looked up at construction and again on each model change. The
 * copy is replaced before photoChanged() goes out, so whoever handles the signal reads the new
 * photo.
 */
#include "views/panels/ActivePhoto.hpp"

#include <QQmlEngine>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/style/ViewEnvironment.hpp"

namespace quorvel {

ActivePhoto::ActivePhoto(AppModel* model, QObject* parent) : QObject(parent), model_(model) {
    if (model) connect(model, &AppModel::changed, this, &ActivePhoto::refresh);
    refresh();
}

ActivePhoto::~ActivePhoto() = default;

AppModel* ActivePhoto::model() const { return model_; }

ActivePhoto* ActivePhoto::create(QQmlEngine* engine, QJSEngine*) {
    return new ActivePhoto(viewModel(*engine));
}

QString ActivePhoto::idText() const { return photo_ ? QString::fromStdString(photo_->id.text()) : QString(); }

LookRecipe ActivePhoto::recipe() const { return photo_ ? photo_->recipe : uneditedLookRecipe(); }

void ActivePhoto::refresh() {
    std::optional<CatalogPhoto> now;
    // A model that is gone leaves `now` empty, so a photo still held is dropped and announced like
    // any other change.
    if (model_) now = model_->catalog().photo(model_->activeID());
    if (now == photo_) return;
    photo_ = std::move(now);
    emit photoChanged();
}

}  // namespace quorvel
