/*
 * Shows one picture in the Qt Quick scene and picks its source by priority: the clipping overlay,
 * then the mask tint, then the canvas's before or current draft. Setters and source signals only
 * call update(); updatePaintNode later fetches the chosen source and hands it to texturedImageNode
 * with the handle the last texture was made from. Resetting such a handle is how a setter forces a
 * new texture, so textured_ and texturedOverlay_ are shared between the setters and the paint
 * step.
 */
#include "views/editor/PreviewImageItem.hpp"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include "appmodel/AppModel.hpp"
#include "views/editor/MaskOverlayLogic.hpp"
#include "views/editor/PhotoCanvasController.hpp"
#include "views/style/TexturedImageNode.hpp"

namespace quorvel {

PreviewImageItem::PreviewImageItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

PhotoCanvasController* PreviewImageItem::canvas() const { return canvas_; }

QObject* PreviewImageItem::canvasObject() const { return canvas_; }

// The cast gives null for an object of another type, so assigning one from QML clears the canvas.
void PreviewImageItem::setCanvasObject(QObject* canvas) { setCanvas(qobject_cast<PhotoCanvasController*>(canvas)); }

void PreviewImageItem::setCanvas(PhotoCanvasController* canvas) {
    if (canvas == canvas_) return;
    if (canvas_) disconnect(canvas_, nullptr, this, nullptr);
    // The overlay signal is sent by the histogram state, not by the canvas, so the disconnect
    // above does not reach it and its connection is kept apart.
    disconnect(overlayConnection_);
    canvas_ = canvas;
    if (canvas_) {
        connect(canvas_, &PhotoCanvasController::draftChanged, this, &QQuickItem::update);
        connect(canvas_, &PhotoCanvasController::beforeDraftChanged, this, &QQuickItem::update);
        overlayConnection_ = connect(canvas_->model().histogramState(), &HistogramState::clippingOverlayChanged, this,
                                     &QQuickItem::update);
    }
    emit canvasChanged();
    update();
}

void PreviewImageItem::setBefore(bool before) {
    if (before == before_) return;
    before_ = before;
    emit beforeChanged();
    update();
}

void PreviewImageItem::setClippingOverlay(bool overlay) {
    if (overlay == clippingOverlay_) return;
    clippingOverlay_ = overlay;
    // The node's texture came from the other source: make the next paint replace it.
    textured_.reset();
    texturedOverlay_.reset();
    emit clippingOverlayChanged();
    update();
}

QObject* PreviewImageItem::maskOverlay() const { return maskOverlay_; }

void PreviewImageItem::setMaskOverlay(QObject* overlay) {
    auto* logic = qobject_cast<MaskOverlayLogic*>(overlay);
    if (logic == maskOverlay_) return;
    if (maskOverlay_) disconnect(maskOverlay_, nullptr, this, nullptr);
    maskOverlay_ = logic;
    // A tint is premultiplied and a canvas draft is not, so a texture made from one cannot stand
    // for the other.
    textured_.reset();
    if (maskOverlay_) connect(maskOverlay_, &MaskOverlayLogic::tintChanged, this, &QQuickItem::update);
    emit maskOverlayChanged();
    update();
}

SharedDraft PreviewImageItem::draft() const {
    // A mask overlay decides alone: a null tint draws nothing and does not fall back to the
    // canvas.
    if (maskOverlay_) return maskOverlay_->tint();
    if (!canvas_) return nullptr;
    if (before_) return canvas_->showsBeforeDraft() ? canvas_->beforeDraft() : nullptr;
    return canvas_->currentDraft();
}

QSGNode* PreviewImageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (clippingOverlay_) {
        ImageHandle overlay = canvas_ ? canvas_->model().histogramState()->clippingOverlay() : nullptr;
        if (overlay && overlay->isEmpty()) overlay.reset();
        return texturedImageNode(*this, old, texturedOverlay_, overlay, [&overlay] {
            // At most 1024 pixels long: one conversion per overlay, premultiplied as it is made.
            QImage image(overlay->width(), overlay->height(), QImage::Format_RGBA8888_Premultiplied);
            overlay->toInterleaved8(image.bits(), static_cast<std::size_t>(image.bytesPerLine()), 4);
            return image;
        });
    }
    SharedDraft shown = draft();
    // The image wraps the draft's buffer, so a short buffer would be read past its end: 1280 x 853
    // needs 4,367,360 bytes. Widening before the multiplication keeps large sizes from overflowing
    // int.
    const bool drawable = shown && shown->pixelWidth > 0 && shown->pixelHeight > 0 &&
                          shown->rgba.size() >= std::size_t(shown->pixelWidth) * std::size_t(shown->pixelHeight) * 4;
    if (!drawable) shown.reset();
    return texturedImageNode(*this, old, textured_, shown, [this, &shown] {
        return sharedPixelsImage(shown, shown->rgba.data(), shown->pixelWidth, shown->pixelHeight,
                                 maskOverlay_ ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    });
}

}  // namespace quorvel
