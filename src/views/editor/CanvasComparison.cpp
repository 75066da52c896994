/*
 * Turns the canvas controller's size and drafts, and the model's edit and histogram state, into
 * values QML can bind to. The static functions hold the arithmetic and the pill rules; the getters
 * gather the current inputs and run them afresh on each read, so no result is cached.
 * setCanvasObject ties the signals behind those inputs to the one changed signal, which makes QML
 * read the properties again. A getter that takes a new input therefore needs that input's signal
 * connected there too.
 */
#include "views/editor/CanvasComparison.hpp"

#include <QVariantMap>

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "views/editor/PhotoCanvasController.hpp"

namespace quorvel {

namespace {

QRectF toQt(const CanvasRect& r) { return {r.x, r.y, r.width, r.height}; }

// Null means no pill: pillsRow tests the pointer before it adds one.
const char* toolHint(ActiveEditCanvasTool tool) {
    switch (tool) {
    case ActiveEditCanvasTool::none: return nullptr;
    case ActiveEditCanvasTool::crop: return "Crop · Return or Esc when done";
    case ActiveEditCanvasTool::masks: return "Local Masks · Esc when done";
    case ActiveEditCanvasTool::heal: return "Spot Heal · [ / ] size · Esc when done";
    }
    return nullptr;
}

}  // namespace

// The side padding and one gap come off the width before it is halved: a 1000 x 700 canvas gives
// panes of 470 x 608. The floor of 1 keeps the size positive in a canvas smaller than its padding.
CanvasSize CanvasComparison::paneSize(CanvasSize canvas) {
    return {std::max((canvas.width - 2 * kPaddingSide - kSpacing) * 0.5, 1.0),
            std::max(canvas.height - kPaddingTop - kPaddingBottom, 1.0)};
}

SideBySideLayout CanvasComparison::layout(CanvasSize canvas) {
    SideBySideLayout out;
    out.pane = paneSize(canvas);
    // The row holds two gaps around the hairline, so it is one gap and a hairline wider than
    // the space the pane width leaves; centring it splits the excess over both margins.
    const double rowWidth = 2 * out.pane.width + 2 * kSpacing + kHairline;
    const double paddedHeight = out.pane.height + kPaddingTop + kPaddingBottom;
    // At 1000 points wide the row is 2 * 470 + 24 + 1 = 965, so x is 17.5, the hairline stands at
    // 499.5 and the after pane runs from 512.5 to 982.5, which leaves 17.5 on the right as well.
    const double x = (canvas.width - rowWidth) / 2;
    // The padding is part of the centred height, so y equals the top padding as long as the pane
    // is above its floor of 1.
    const double y = (canvas.height - paddedHeight) / 2 + kPaddingTop;
    out.beforePane = {x, y, out.pane.width, out.pane.height};
    out.hairlineX = x + out.pane.width + kSpacing;
    out.afterPane = {out.hairlineX + kHairline + kSpacing, y, out.pane.width, out.pane.height};
    return out;
}

// With no inset the draft touches the pane on its tighter axis: 6000 x 4000 in a 470 x 608 pane
// becomes about 470 x 313, with about 147 free above and below.
CanvasRect CanvasComparison::paneFit(int w, int h, CanvasSize pane) {
    return CanvasGeometry::fitRect(w, h, pane.width, pane.height, 0);
}

CanvasPillsRow CanvasComparison::pillsRow(const CanvasPillsInputs& in) {
    CanvasPillsRow row;
    if (in.showsOriginal) row.pills.push_back({"Before · Original", true});
    if (const char* hint = toolHint(in.tool)) row.pills.push_back({hint, true});
    // The combined case has to come first; otherwise the shadows branch would take it and the
    // highlights would go unnamed.
    if (in.shadows && in.highlights) row.pills.push_back({"Clipping: Shadows & Highlights", false});
    else if (in.shadows) row.pills.push_back({"Clipping: Shadows", false});
    else if (in.highlights) row.pills.push_back({"Clipping: Highlights", false});
    row.spinner = in.rendering;
    row.atBottom = in.tool == ActiveEditCanvasTool::crop;
    return row;
}

CanvasComparison::CanvasComparison(QObject* parent) : QObject(parent) {}

QObject* CanvasComparison::canvasObject() const { return canvas_.data(); }

AppModel* CanvasComparison::appModel() const { return canvas_ ? &canvas_->model() : nullptr; }

void CanvasComparison::setCanvasObject(QObject* object) {
    // Null, or an object of another type, casts to null and so detaches the current canvas.
    auto* canvas = qobject_cast<PhotoCanvasController*>(object);
    if (canvas == canvas_) return;
    if (canvas_) {
        // Two canvases may share one model, so the old links go before new ones are made; left in
        // place, they would emit changed twice for each model change.
        disconnect(canvas_, nullptr, this, nullptr);
        disconnect(canvas_->model().editState(), nullptr, this, nullptr);
        disconnect(canvas_->model().histogramState(), nullptr, this, nullptr);
    }
    canvas_ = canvas;
    if (canvas) {
        // The braced list deduces a single pointer type, so a signal with other parameters needs a
        // connect of its own.
        for (auto signal : {&PhotoCanvasController::canvasSizeChanged, &PhotoCanvasController::draftChanged,
                            &PhotoCanvasController::beforeDraftChanged, &PhotoCanvasController::renderingChanged,
                            &PhotoCanvasController::photoIDChanged}) {
            connect(canvas, signal, this, &CanvasComparison::changed);
        }
        EditSessionState* edit = canvas->model().editState();
        for (auto signal : {&EditSessionState::beforeAfterModeChanged, &EditSessionState::holdBeforeChanged,
                            &EditSessionState::canvasToolChanged}) {
            connect(edit, signal, this, &CanvasComparison::changed);
        }
        HistogramState* histogram = canvas->model().histogramState();
        connect(histogram, &HistogramState::clippingChanged, this, &CanvasComparison::changed);
        connect(histogram, &HistogramState::clippingOverlayChanged, this, &CanvasComparison::changed);
    }
    // Only the canvas property notifies through canvasChanged; the derived ones listen to changed,
    // so a swap has to emit both.
    emit canvasChanged();
    emit changed();
}

CanvasSize CanvasComparison::canvasSize() const {
    if (!canvas_) return {};
    return {canvas_->canvasSize().width(), canvas_->canvasSize().height()};
}

QRectF CanvasComparison::beforePane() const { return toQt(layout(canvasSize()).beforePane); }
QRectF CanvasComparison::afterPane() const { return toQt(layout(canvasSize()).afterPane); }

QRectF CanvasComparison::beforeFit() const {
    const CanvasSize pane = paneSize(canvasSize());
    // This test also covers a null canvas_, so the lines below may dereference it.
    if (!showsBeforeImage()) return toQt({0, 0, pane.width, pane.height});
    const SharedDraft& draft = canvas_->beforeDraft();
    return toQt(paneFit(draft->pixelWidth, draft->pixelHeight, pane));
}

QRectF CanvasComparison::afterFit() const {
    const CanvasSize pane = paneSize(canvasSize());
    if (!canvas_) return toQt({0, 0, pane.width, pane.height});
    return toQt(paneFit(canvas_->draftWidth(), canvas_->draftHeight(), pane));
}

bool CanvasComparison::showsBeforeImage() const { return canvas_ && canvas_->showsBeforeDraft(); }

bool CanvasComparison::afterClipping() const {
    const AppModel* m = appModel();
    if (!m) return false;
    const HistogramState& histogram = *m->histogramState();
    // The overlay is computed on the task pool, so it can still be null for a while after a switch
    // goes on.
    return (histogram.clipping().shadows || histogram.clipping().highlights) && histogram.clippingOverlay() != nullptr;
}

CanvasPillsInputs CanvasComparison::pillsInputs() const {
    CanvasPillsInputs in;
    const AppModel* m = appModel();
    if (!m) return in;
    const EditSessionState& edit = *m->editState();
    // Only the three fields that decide showsOriginal are filled in; the other results of layers()
    // would not be valid for this stage.
    CanvasStageState stage;
    stage.beforeAfterMode = edit.beforeAfterMode();
    stage.holdBefore = edit.holdBefore();
    stage.canvasTool = edit.canvasTool();
    in.showsOriginal = CanvasGeometry::layers(stage).showsOriginal;
    in.tool = edit.canvasTool();
    in.shadows = m->histogramState()->clipping().shadows;
    in.highlights = m->histogramState()->clipping().highlights;
    in.rendering = canvas_->rendering();
    return in;
}

// The map keys are the names QML delegates read, so renaming one here breaks them without a
// compile error.
QVariantList CanvasComparison::pills() const {
    QVariantList list;
    for (const CanvasPillItem& pill : pillsRow(pillsInputs()).pills) {
        list << QVariantMap{{QStringLiteral("text"), QString::fromStdString(pill.text)},
                            {QStringLiteral("accent"), pill.accent}};
    }
    return list;
}

bool CanvasComparison::spinner() const { return pillsRow(pillsInputs()).spinner; }

bool CanvasComparison::pillsAtBottom() const { return pillsRow(pillsInputs()).atBottom; }

}  // namespace quorvel
