#pragma once
// The canvas stage: publishes where the draft is drawn (`imageRect` in the stage's space),
// the sizes the tool overlays take, the split line and which layers show, and takes the
// stage's gestures (double click, pinch, Ctrl+wheel, pan, split handle), writing the model's
// zoom, pan and split fields. Geometry comes from CanvasGeometry; the gestures' start values
// live on the canvas controller, which must outlive the stage. Main thread only.
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "views/editor/CanvasGeometry.hpp"

namespace quorvel {

class PhotoCanvasController;

class CanvasStage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRectF imageRect READ imageRect NOTIFY changed)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY changed)
    // Invalid (-1 x -1) when the photo has no pixel size.
    Q_PROPERTY(QSizeF originalPixelSize READ originalPixelSize NOTIFY changed)
    Q_PROPERTY(double splitX READ splitX NOTIFY changed)
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY changed)
    Q_PROPERTY(bool showsOriginal READ showsOriginal NOTIFY changed)
    Q_PROPERTY(bool sideBySideActive READ sideBySideActive NOTIFY changed)
    Q_PROPERTY(bool splitActive READ splitActive NOTIFY changed)
    Q_PROPERTY(bool panEnabled READ panEnabled NOTIFY changed)
    Q_PROPERTY(bool gestureSurface READ gestureSurface NOTIFY changed)
    Q_PROPERTY(bool clippingOverlay READ clippingOverlay NOTIFY changed)
    // "none", "crop", "heal" or "masks".
    Q_PROPERTY(QString toolOverlay READ toolOverlay NOTIFY changed)

public:
    explicit CanvasStage(PhotoCanvasController& canvas, QObject* parent = nullptr);

    QRectF imageRect() const;
    QSizeF imageSize() const;
    QSizeF originalPixelSize() const;
    double splitX() const;
    bool hasDraft() const;
    bool showsOriginal() const { return layers_.showsOriginal; }
    bool sideBySideActive() const { return layers_.sideBySideActive; }
    bool splitActive() const { return layers_.splitActive; }
    bool panEnabled() const { return layers_.panEnabled; }
    // The gesture surface and the tool overlay need a draft.
    bool gestureSurface() const { return hasDraft() && layers_.gestureSurface; }
    bool clippingOverlay() const { return hasDraft() && layers_.clippingOverlay; }
    QString toolOverlay() const;
    CanvasToolOverlay toolOverlayChoice() const { return hasDraft() ? layers_.toolOverlay : CanvasToolOverlay::none; }
    const CanvasRect& stageRect() const { return imageRect_; }
    // The zoom scale at which the fitted image shows.
    double fitScale() const;

    // Gestures of the gesture surface; each does nothing while the surface is not there.
    // Fit goes to 100 %, any zoom back to fit.
    Q_INVOKABLE void doubleClick();
    Q_INVOKABLE void pinchChanged(double magnification);
    Q_INVOKABLE void pinchEnded();
    // A pinch taken away: only its start value is cleared.
    Q_INVOKABLE void pinchCancelled();
    // One Ctrl+wheel event: a whole pinch (change and end) of 1.1 per notch.
    Q_INVOKABLE void wheelZoom(double angleDelta);
    Q_INVOKABLE void panChanged(double translationX, double translationY);
    // Ends (or cancels) a pan drag, whether or not it panned.
    Q_INVOKABLE void panEnded();
    // The split handle dragged to x in the stage's space.
    Q_INVOKABLE void dragSplit(double x);

signals:
    void changed();

private:
    void update();
    CanvasStageState state() const;
    CanvasSize canvasSize() const;

    PhotoCanvasController& canvas_;
    CanvasRect imageRect_;
    CanvasSize display_;
    CanvasLayers layers_;
};

}  // namespace quorvel
