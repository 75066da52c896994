import QtQuick
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// An adjustment section: its frame and one edit slider per row of its AdjustmentSection, bound
// by value and write. `lead` is shown above the sliders (the HSL band row).
PanelSection {
    id: frame
    property Component lead: null
    readonly property alias section: adjustments

    modified: adjustments.modified
    hasReset: true
    onResetRequested: adjustments.reset()

    AdjustmentSection {
        id: adjustments
        tool: frame.tool
        model: Env.model
        activePhoto: ActivePhoto
    }

    Loader {
        objectName: "sectionLead"
        width: parent ? parent.width : 0
        active: frame.lead !== null
        sourceComponent: frame.lead
    }

    Repeater {
        model: adjustments.rows
        delegate: EditSlider {
            objectName: "slider-" + model.title
            width: parent ? parent.width : 0
            title: model.title
            value: model.value
            from: model.lower
            to: model.upper
            format: model.format
            reset: model.reset
            track: model.track
            // A slider another setting supersedes keeps its value but takes no input.
            enabled: model.enabled
            opacity: model.enabled ? 1 : 0.45
            tracksUndo: true
            onWrite: (v) => adjustments.write(index, v)
            Component.onCompleted: adjustments.noteDelegateCreated()
        }
    }
}
