#pragma once
// Draws one of the canvas's drafts (the current draft, or the before draft) stretched to the
// item with linear filtering. The texture is made once per draft from a QImage that wraps the
// draft's shared 8-bit buffer (its cleanup releases the buffer), not once per frame. Draws
// nothing without a draft.
//
// With `clippingOverlay` it draws the model's clipping overlay instead (HistogramState), made
// into a texture once per overlay image (by identity), stretched over the item.
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "appmodel/HistogramState.hpp"
#include "views/editor/EditorRenderer.hpp"

namespace quorvel {

class MaskOverlayLogic;
class PhotoCanvasController;

class PreviewImageItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The PhotoCanvasController whose draft is drawn.
    Q_PROPERTY(QObject* canvas READ canvasObject WRITE setCanvasObject NOTIFY canvasChanged)
    // Draws the before draft instead of the current one.
    Q_PROPERTY(bool before READ before WRITE setBefore NOTIFY beforeChanged)
    // Draws the clipping overlay instead of a draft.
    Q_PROPERTY(bool clippingOverlay READ clippingOverlay WRITE setClippingOverlay NOTIFY clippingOverlayChanged)
    // A MaskOverlayLogic whose tint (premultiplied) is drawn instead of a canvas draft.
    Q_PROPERTY(QObject* maskOverlay READ maskOverlay WRITE setMaskOverlay NOTIFY maskOverlayChanged)

public:
    explicit PreviewImageItem(QQuickItem* parent = nullptr);

    PhotoCanvasController* canvas() const;
    void setCanvas(PhotoCanvasController* canvas);
    QObject* canvasObject() const;
    void setCanvasObject(QObject* canvas);
    bool before() const { return before_; }
    void setBefore(bool before);
    bool clippingOverlay() const { return clippingOverlay_; }
    void setClippingOverlay(bool overlay);
    QObject* maskOverlay() const;
    void setMaskOverlay(QObject* overlay);

signals:
    void canvasChanged();
    void beforeChanged();
    void clippingOverlayChanged();
    void maskOverlayChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    SharedDraft draft() const;

    QPointer<PhotoCanvasController> canvas_;
    bool before_ = false;
    QPointer<MaskOverlayLogic> maskOverlay_;
    // The draft the node's texture was made from (held, so its identity cannot be reused).
    SharedDraft textured_;
    bool clippingOverlay_ = false;
    ImageHandle texturedOverlay_;
    QMetaObject::Connection overlayConnection_;
};

}  // namespace quorvel
