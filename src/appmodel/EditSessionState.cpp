/*
 * Implements the setters of the editor's view state. Nearly all of them hand their field, the new
 * value and the matching signal to storeIfChanged, so the rule for comparing and notifying stays
 * in one place; the pan offset goes through the same steps by hand. Values are stored as given: no
 * setter limits a range or changes a second property.
 */
#include "appmodel/EditSessionState.hpp"

#include "appmodel/StoreIfChanged.hpp"

namespace quorvel {

using detail::storeIfChanged;
using S = EditSessionState;

EditSessionState::EditSessionState(QObject* parent) : QObject(parent) {}

QString EditSessionState::selectedMaskIDText() const {
    return selectedMaskID_ ? QString::fromStdString(selectedMaskID_->text()) : QString();
}

void S::setInteracting(bool v) { storeIfChanged(this, interacting_, v, &S::interactingChanged); }
void S::setZoomScale(double v) { storeIfChanged(this, zoomScale_, v, &S::zoomScaleChanged); }
void S::setZoomToFit(bool v) { storeIfChanged(this, zoomToFit_, v, &S::zoomToFitChanged); }

void S::setPanOffset(QSizeF v) {
    // Compares the sides as plain doubles, so even a step from 100 to 100 plus 1e-11 is kept and
    // announced; the fuzzy comparison would drop it. A NaN side never equals itself and therefore
    // notifies on every call.
    if (panOffset_.width() == v.width() && panOffset_.height() == v.height()) return;
    // Stored before the signal goes out, so that a slot calling panOffset() reads the new value.
    panOffset_ = v;
    emit panOffsetChanged();
}

void S::setBeforeAfterMode(BeforeAfterMode v) {
    storeIfChanged(this, beforeAfterMode_, v, &S::beforeAfterModeChanged);
}
void S::setSplitPosition(double v) { storeIfChanged(this, splitPosition_, v, &S::splitPositionChanged); }
void S::setHoldBefore(bool v) { storeIfChanged(this, holdBefore_, v, &S::holdBeforeChanged); }
void S::setCanvasTool(ActiveEditCanvasTool v) { storeIfChanged(this, canvasTool_, v, &S::canvasToolChanged); }
void S::setSelectedMaskID(std::optional<Uuid> v) {
    storeIfChanged(this, selectedMaskID_, std::move(v), &S::selectedMaskIDChanged);
}
void S::setShowMaskOverlay(bool v) { storeIfChanged(this, showMaskOverlay_, v, &S::showMaskOverlayChanged); }
void S::setHealRadius(double v) { storeIfChanged(this, healRadius_, v, &S::healRadiusChanged); }
void S::setHealWorking(bool v) { storeIfChanged(this, healWorking_, v, &S::healWorkingChanged); }
void S::setAiMode(bool v) { storeIfChanged(this, aiMode_, v, &S::aiModeChanged); }
void S::setAiBusy(bool v) { storeIfChanged(this, aiBusy_, v, &S::aiBusyChanged); }
void S::setAiNote(OptionalText v) { storeIfChanged(this, aiNote_, std::move(v), &S::aiNoteChanged); }
void S::setLastAIUndoAvailable(bool v) {
    storeIfChanged(this, lastAIUndoAvailable_, v, &S::lastAIUndoAvailableChanged);
}
void S::setActiveDecoderVersion(OptionalText v) {
    storeIfChanged(this, activeDecoderVersion_, std::move(v), &S::activeDecoderVersionChanged);
}
void S::setActiveRenderMs(OptionalMilliseconds v) {
    storeIfChanged(this, activeRenderMs_, v, &S::activeRenderMsChanged);
}

}  // namespace quorvel
