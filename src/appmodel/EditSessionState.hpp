/*
 * Holds the editor's view state as a QObject whose properties can be bound to. Reads go through
 * the getters; a write goes through a setter, which emits the property's own signal after a
 * change. The signals carry no argument, so a listener calls the getter to learn the new value.
 * The properties are independent of each other: setting zoomToFit leaves zoomScale as it was, and
 * a caller who wants both changed calls both setters.
 */
#pragma once
// The editor's transient view state: zoom and pan, before and after, the tool that owns the
// canvas, mask and heal tool state, the on-device editor's status and the last render's
// figures. Never saved. Each property notifies only when its value really changes. Main
// thread only.
#include <QObject>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>

#include "catalog/ActiveEditCanvasTool.hpp"
#include "catalog/BeforeAfterMode.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

using OptionalText = std::optional<std::string>;
using OptionalMilliseconds = std::optional<double>;

// The selected mask is the one property without a WRITE accessor, and it reads as text. A binding
// can follow it, but a change has to come from C++ through setSelectedMaskID, which takes an
// optional Uuid.
class EditSessionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool interacting READ interacting WRITE setInteracting NOTIFY interactingChanged)
    Q_PROPERTY(double zoomScale READ zoomScale WRITE setZoomScale NOTIFY zoomScaleChanged)
    Q_PROPERTY(bool zoomToFit READ zoomToFit WRITE setZoomToFit NOTIFY zoomToFitChanged)
    Q_PROPERTY(QSizeF panOffset READ panOffset WRITE setPanOffset NOTIFY panOffsetChanged)
    Q_PROPERTY(quorvel::BeforeAfterMode beforeAfterMode READ beforeAfterMode WRITE setBeforeAfterMode
                   NOTIFY beforeAfterModeChanged)
    Q_PROPERTY(double splitPosition READ splitPosition WRITE setSplitPosition NOTIFY splitPositionChanged)
    Q_PROPERTY(bool holdBefore READ holdBefore WRITE setHoldBefore NOTIFY holdBeforeChanged)
    Q_PROPERTY(quorvel::ActiveEditCanvasTool canvasTool READ canvasTool WRITE setCanvasTool NOTIFY canvasToolChanged)
    // Upper-case UUID text, empty when absent.
    Q_PROPERTY(QString selectedMaskID READ selectedMaskIDText NOTIFY selectedMaskIDChanged)
    Q_PROPERTY(bool showMaskOverlay READ showMaskOverlay WRITE setShowMaskOverlay NOTIFY showMaskOverlayChanged)
    Q_PROPERTY(double healRadius READ healRadius WRITE setHealRadius NOTIFY healRadiusChanged)
    Q_PROPERTY(bool healWorking READ healWorking WRITE setHealWorking NOTIFY healWorkingChanged)
    Q_PROPERTY(bool aiMode READ aiMode WRITE setAiMode NOTIFY aiModeChanged)
    Q_PROPERTY(bool aiBusy READ aiBusy WRITE setAiBusy NOTIFY aiBusyChanged)
    Q_PROPERTY(OptionalText aiNote READ aiNote WRITE setAiNote NOTIFY aiNoteChanged)
    Q_PROPERTY(bool lastAIUndoAvailable READ lastAIUndoAvailable WRITE setLastAIUndoAvailable
                   NOTIFY lastAIUndoAvailableChanged)
    Q_PROPERTY(OptionalText activeDecoderVersion READ activeDecoderVersion WRITE setActiveDecoderVersion
                   NOTIFY activeDecoderVersionChanged)
    Q_PROPERTY(OptionalMilliseconds activeRenderMs READ activeRenderMs WRITE setActiveRenderMs
                   NOTIFY activeRenderMsChanged)

public:
    // A parent, when given, owns this object and deletes it together with itself, as is usual in
    // Qt.
    explicit EditSessionState(QObject* parent = nullptr);

    bool interacting() const { return interacting_; }
    double zoomScale() const { return zoomScale_; }
    bool zoomToFit() const { return zoomToFit_; }
    QSizeF panOffset() const { return panOffset_; }
    BeforeAfterMode beforeAfterMode() const { return beforeAfterMode_; }
    double splitPosition() const { return splitPosition_; }
    bool holdBefore() const { return holdBefore_; }
    ActiveEditCanvasTool canvasTool() const { return canvasTool_; }
    // Refers to the field itself, so a reference kept across setSelectedMaskID shows the new mask.
    // Copy the value to remember the old one; the same goes for aiNote and activeDecoderVersion.
    const std::optional<Uuid>& selectedMaskID() const { return selectedMaskID_; }
    QString selectedMaskIDText() const;
    bool showMaskOverlay() const { return showMaskOverlay_; }
    double healRadius() const { return healRadius_; }
    bool healWorking() const { return healWorking_; }
    bool aiMode() const { return aiMode_; }
    bool aiBusy() const { return aiBusy_; }
    const OptionalText& aiNote() const { return aiNote_; }
    bool lastAIUndoAvailable() const { return lastAIUndoAvailable_; }
    const OptionalText& activeDecoderVersion() const { return activeDecoderVersion_; }
    OptionalMilliseconds activeRenderMs() const { return activeRenderMs_; }

    void setInteracting(bool value);
    // Takes the value unchecked, zero and negative numbers included; any zoom limit is the
    // caller's to apply.
    void setZoomScale(double value);
    void setZoomToFit(bool value);
    // Unchanged only when width and height both compare equal (QSizeF's == is fuzzy).
    void setPanOffset(QSizeF value);
    void setBeforeAfterMode(BeforeAfterMode value);
    void setSplitPosition(double value);
    void setHoldBefore(bool value);
    void setCanvasTool(ActiveEditCanvasTool value);
    // std::nullopt clears the selection. The id is not checked against the photo's masks, so
    // whoever deletes a mask also has to clear or replace it here.
    void setSelectedMaskID(std::optional<Uuid> value);
    void setShowMaskOverlay(bool value);
    void setHealRadius(double value);
    void setHealWorking(bool value);
    void setAiMode(bool value);
    void setAiBusy(bool value);
    // Passed by value so that a caller can move the text in. std::nullopt means no note, whereas
    // an empty string is a note without text; going from one to the other counts as a change.
    void setAiNote(OptionalText value);
    void setLastAIUndoAvailable(bool value);
    void setActiveDecoderVersion(OptionalText value);
    void setActiveRenderMs(OptionalMilliseconds value);

signals:
    // Slots connected directly run inside the setter, before it returns. Such a slot may call back
    // into this object, so code after a setter call should read the state again instead of
    // assuming the value it just set.
    void interactingChanged();
    void zoomScaleChanged();
    void zoomToFitChanged();
    void panOffsetChanged();
    void beforeAfterModeChanged();
    void splitPositionChanged();
    void holdBeforeChanged();
    void canvasToolChanged();
    void selectedMaskIDChanged();
    void showMaskOverlayChanged();
    void healRadiusChanged();
    void healWorkingChanged();
    void aiModeChanged();
    void aiBusyChanged();
    void aiNoteChanged();
    void lastAIUndoAvailableChanged();
    void activeDecoderVersionChanged();
    void activeRenderMsChanged();

private:
    // These initial values already count as the current ones: setting zoomScale to 1.0 on a new
    // object changes nothing and emits nothing.
    bool interacting_ = false;
    // Scale 1.0 and fit to view are both in place at the start. Nothing in this class says which
    // of them wins; that is left to the code that draws the canvas.
    double zoomScale_ = 1.0;
    bool zoomToFit_ = true;
    QSizeF panOffset_{0.0, 0.0};
    BeforeAfterMode beforeAfterMode_ = BeforeAfterMode::off;
    double splitPosition_ = 0.5;
    bool holdBefore_ = false;
    ActiveEditCanvasTool canvasTool_ = ActiveEditCanvasTool::none;
    std::optional<Uuid> selectedMaskID_;
    // Starts on although no mask is selected yet; selecting or clearing a mask does not touch it.
    bool showMaskOverlay_ = true;
    double healRadius_ = 3.0;
    bool healWorking_ = false;
    bool aiMode_ = false;
    // Kept apart from aiMode_: switching the mode off resets neither this flag nor the note.
    bool aiBusy_ = false;
    OptionalText aiNote_;
    bool lastAIUndoAvailable_ = false;
    OptionalText activeDecoderVersion_;
    // Absent until a figure is set, which keeps "nothing measured" apart from 0.0 ms.
    OptionalMilliseconds activeRenderMs_;
};

}  // namespace quorvel
