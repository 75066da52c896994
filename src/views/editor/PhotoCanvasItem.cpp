/*
 * Builds the controller and stage once both the model and QML completion are there, in whichever
 * order they come, then forwards photo, size and scale to the controller. Values that arrive
 * earlier are kept by the item and passed on in build.
 */
#include "views/editor/PhotoCanvasItem.hpp"

#include <QQuickWindow>

#include "appmodel/AppModel.hpp"

namespace quorvel {

namespace {

// A function-local static is constructed on first use, so it is ready however early a factory is
// set.
PhotoCanvasItem::RendererFactory& rendererFactory() {
    static PhotoCanvasItem::RendererFactory factory;
    return factory;
}

}  // namespace

void PhotoCanvasItem::setRendererFactory(RendererFactory factory) { rendererFactory() = std::move(factory); }

PhotoCanvasItem::PhotoCanvasItem(QQuickItem* parent) : QQuickItem(parent) {}

PhotoCanvasItem::~PhotoCanvasItem() {
    // The stage reads the controller: it goes first.
    stage_.reset();
    canvas_.reset();
}

QObject* PhotoCanvasItem::model() const { return model_; }

void PhotoCanvasItem::setModel(QObject* model) {
    if (model == model_) return;
    model_ = model;
    emit modelChanged();
    build();
}

void PhotoCanvasItem::setPhotoID(const QString& id) {
    if (id == photoID_) return;
    photoID_ = id;
    if (canvas_) canvas_->setPhotoIDText(id);
    emit photoIDChanged();
}

void PhotoCanvasItem::componentComplete() {
    QQuickItem::componentComplete();
    completed_ = true;
    build();
}

// Once a canvas exists this does nothing, so a later model changes only the property. The inputs
// are set before appear, which takes the current photo as already seen.
void PhotoCanvasItem::build() {
    auto* model = qobject_cast<AppModel*>(model_.data());
    if (!completed_ || !model || canvas_) return;
    PhotoCanvasServices services;
    if (rendererFactory()) services.renderer = rendererFactory()(*model);
    if (!services.renderer && !model->render().renderService()) return;  // nothing can render
    canvas_ = std::make_unique<PhotoCanvasController>(*model, std::move(services));
    canvas_->setPhotoIDText(photoID_);
    canvas_->setCanvasSize(size());
    reportScale();
    stage_ = std::make_unique<CanvasStage>(*canvas_);
    canvas_->appear();
    emit canvasChanged();
}

void PhotoCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (canvas_) canvas_->setCanvasSize(newGeometry.size());
}

void PhotoCanvasItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // Moving to another window or screen can change the pixel ratio without changing the item's
    // size.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) reportScale();
}

void PhotoCanvasItem::reportScale() {
    if (!canvas_) return;
    // Without a window the controller keeps its default scale.
    if (QQuickWindow* w = window()) canvas_->setScreenScale(w->effectiveDevicePixelRatio());
}

}  // namespace quorvel
