/*
 * Keeps the stage's rectangle, display size and layers in step with the canvas controller, the
 * edit session, the histogram and the catalog. Signals from these sources lead to update(), which
 * recomputes the three cached values together and emits `changed`. Gestures do not touch the
 * cache: they write zoom, pan or split to the model, whose signals come back through update().
 * Pinch and pan each hold a start value from their first change until their end or cancel call,
 * which must follow so that the next gesture starts afresh.
 */
#include "views/editor/CanvasStage.hpp"

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "catalog/Catalog.hpp"
#include "views/editor/PhotoCanvasController.hpp"

namespace quorvel {

namespace G = CanvasGeometry;

CanvasStage::CanvasStage(PhotoCanvasController& canvas, QObject* parent) : QObject(parent), canvas_(canvas) {
    for (auto signal : {&PhotoCanvasController::draftChanged, &PhotoCanvasController::canvasSizeChanged,
                        &PhotoCanvasController::screenScaleChanged, &PhotoCanvasController::photoIDChanged}) {
        connect(&canvas, signal, this, &CanvasStage::update);
    }
    EditSessionState* edit = canvas.model().editState();
    // The split position is not part of state(), but splitX() reads it live, so its signal is
    // needed for `changed` to reach the split line.
    for (auto signal : {&EditSessionState::zoomScaleChanged, &EditSessionState::zoomToFitChanged,
                        &EditSessionState::panOffsetChanged, &EditSessionState::beforeAfterModeChanged,
                        &EditSessionState::splitPositionChanged, &EditSessionState::holdBeforeChanged,
                        &EditSessionState::canvasToolChanged, &EditSessionState::selectedMaskIDChanged,
                        &EditSessionState::showMaskOverlayChanged}) {
        connect(edit, signal, this, &CanvasStage::update);
    }
    HistogramState* histogram = canvas.model().histogramState();
    connect(histogram, &HistogramState::clippingChanged, this, &CanvasStage::update);
    connect(histogram, &HistogramState::clippingOverlayChanged, this, &CanvasStage::update);
    // The photo's crop and pixel size.
    connect(&canvas.model(), &AppModel::changed, this, &CanvasStage::update);
    // Fills the cached values, so the getters are right before the first signal arrives.
    update();
}

// Copies the Qt-side values into a plain struct, so CanvasGeometry works on one snapshot and needs
// no Qt types.
CanvasStageState CanvasStage::state() const {
    const EditSessionState& edit = *canvas_.model().editState();
    const HistogramState& histogram = *canvas_.model().histogramState();
    CanvasStageState s;
    s.zoomToFit = edit.zoomToFit();
    s.zoomScale = edit.zoomScale();
    s.panOffset = {edit.panOffset().width(), edit.panOffset().height()};
    s.beforeAfterMode = edit.beforeAfterMode();
    s.holdBefore = edit.holdBefore();
    s.canvasTool = edit.canvasTool();
    s.hasSelectedMask = edit.selectedMaskID().has_value();
    s.showMaskOverlay = edit.showMaskOverlay();
    s.clippingWarnings = histogram.clipping().shadows || histogram.clipping().highlights;
    s.hasClippingOverlay = histogram.clippingOverlay() != nullptr;
    return s;
}

CanvasSize CanvasStage::canvasSize() const { return {canvas_.canvasSize().width(), canvas_.canvasSize().height()}; }

// Emits `changed` on each call without comparing old and new values. A listener must therefore not
// answer it with something that leads straight back here.
void CanvasStage::update() {
    const auto photo = canvas_.model().catalog().photo(canvas_.photoID());
    // Without a photo the size is 0 x 0 with no crop.
    const CanvasPhotoSize photoSize =
        photo ? CanvasPhotoSize{photo->pixelWidth, photo->pixelHeight, photo->recipe.crop} : CanvasPhotoSize{};
    const int a = canvas_.draftWidth();
    const int b = canvas_.draftHeight();
    const CanvasStageState s = state();
    const CanvasSize display = G::displayPixelSize(a, b, canvas_.currentDraftIsFull(), photoSize);
    const CanvasRect rect = G::stageImageRect(a, b, canvasSize(), canvas_.effectiveScale(), display, s);
    const CanvasLayers l = G::layers(s);
    // The members are stored only after all three results are ready and before the signal, so a
    // listener never sees a new rectangle with old layers.
    imageRect_ = rect;
    display_ = display;
    layers_ = l;
    emit changed();
}

QRectF CanvasStage::imageRect() const { return {imageRect_.x, imageRect_.y, imageRect_.width, imageRect_.height}; }

QSizeF CanvasStage::imageSize() const { return QSizeF(canvas_.draftWidth(), canvas_.draftHeight()); }

// A missing photo gives the same invalid size as a photo without pixel dimensions. A 6000 x 4000
// photo whose crop has one quarter turn gives 4000 x 6000.
QSizeF CanvasStage::originalPixelSize() const {
    const auto photo = canvas_.model().catalog().photo(canvas_.photoID());
    if (!photo) return QSizeF(-1, -1);
    const auto size = G::originalPixelSize({photo->pixelWidth, photo->pixelHeight, photo->recipe.crop});
    return size ? QSizeF(size->width, size->height) : QSizeF(-1, -1);
}

double CanvasStage::splitX() const { return G::splitX(imageRect_, canvas_.model().editState()->splitPosition()); }

bool CanvasStage::hasDraft() const { return canvas_.hasDraft(); }

QString CanvasStage::toolOverlay() const {
    switch (toolOverlayChoice()) {
    case CanvasToolOverlay::crop: return QStringLiteral("crop");
    case CanvasToolOverlay::heal: return QStringLiteral("heal");
    case CanvasToolOverlay::masks: return QStringLiteral("masks");
    case CanvasToolOverlay::none: break;
    }
    return QStringLiteral("none");
}

// Uses the display size cached by the last update(), together with the controller's current draft
// and canvas size.
double CanvasStage::fitScale() const {
    return G::fitScale(canvas_.draftWidth(), canvas_.draftHeight(), canvasSize(), canvas_.effectiveScale(), display_);
}

void CanvasStage::doubleClick() {
    if (!gestureSurface()) return;
    if (canvas_.model().editState()->zoomToFit()) {
        canvas_.model().zoomToActualSize();
    } else {
        canvas_.model().zoomToFit();
    }
}

void CanvasStage::pinchChanged(double magnification) {
    if (!gestureSurface()) return;
    EditSessionState& edit = *canvas_.model().editState();
    // The step must be computed before the writes below, because state() reads the fit flag and
    // the scale that they change.
    const G::PinchStep step = G::pinchChange(canvas_.magnifyStartScale, magnification, state(), fitScale());
    // Stored so that later changes of this pinch are measured from the same start and do not
    // compound.
    canvas_.magnifyStartScale = step.startScale;
    edit.setZoomToFit(false);
    edit.setZoomScale(step.zoomScale);
}

// Without a start value no change was taken, so the zoom is left alone. The reset at the end runs
// even when the surface has gone, so an old start cannot leak into the next pinch.
void CanvasStage::pinchEnded() {
    if (gestureSurface() && canvas_.magnifyStartScale &&
        G::pinchEndReturnsToFit(canvas_.model().editState()->zoomScale(), fitScale())) {
        canvas_.model().zoomToFit();
    }
    canvas_.magnifyStartScale.reset();
}

void CanvasStage::pinchCancelled() { canvas_.magnifyStartScale.reset(); }

void CanvasStage::wheelZoom(double angleDelta) {
    // A zero delta stops here, since pinchChanged() would write the zoom fields for an event that
    // asks for no zoom.
    if (!gestureSurface() || angleDelta == 0) return;
    // Clearing the start makes each event begin at the current scale, so notches compound: away
    // from fit, two notches up take 2 to 2.2 and then 2.42.
    canvas_.magnifyStartScale.reset();
    pinchChanged(G::wheelMagnification(angleDelta));
    pinchEnded();
}

// The translation counts from the start of the drag, not from the previous call. With an image
// 1000 wide in a canvas 800 wide the limit is 200 x 0.5 + 40 = 140, so a start of 100 moved by 60
// is held at 140.
void CanvasStage::panChanged(double translationX, double translationY) {
    if (!gestureSurface() || !layers_.panEnabled) return;
    EditSessionState& edit = *canvas_.model().editState();
    if (!canvas_.panDragStart) canvas_.panDragStart = edit.panOffset();
    // The limit is worked out on each call from the current rectangle, so a zoom during the drag
    // is taken into account.
    const CanvasSize limit = G::panLimit({imageRect_.width, imageRect_.height}, canvasSize());
    const CanvasSize pan = G::panForDrag({canvas_.panDragStart->width(), canvas_.panDragStart->height()},
                                         {translationX, translationY}, limit);
    edit.setPanOffset(QSizeF(pan.width, pan.height));
}

void CanvasStage::panEnded() { canvas_.panDragStart.reset(); }

// Depends on the split layer and not on the gesture surface. Dragging to the image's right edge
// gives 0.95, not 1, so the handle stays within the image.
void CanvasStage::dragSplit(double x) {
    if (!hasDraft() || !layers_.splitActive) return;
    canvas_.model().editState()->setSplitPosition(G::splitPositionAt(x, imageRect_));
}

}  // namespace quorvel
