import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Editor

// The denoise control the Detail section embeds: off, automatic or a chosen strength, over a
// value-and-write binding. The owner keeps `denoise` (undefined, or {mode, strength}) current
// and stores each `write(value)`. Decisions are DenoiseControlLogic's.
Column {
    id: control
    objectName: "denoiseControl"
    property var denoise
    signal write(var value)
    readonly property alias logic: logic
    spacing: 6
    bottomPadding: 2

    DenoiseControlLogic {
        id: logic
        denoise: control.denoise
        onWrite: (value) => control.write(value)
    }

    RowLayout {
        width: control.width
        spacing: 8
        KitLabel {
            objectName: "denoiseTitle"
            text: "Denoise"
            font.pixelSize: 11
            font.weight: Font.Medium
            color: logic.titleActive ? QuorvelPalette.paper : QuorvelPalette.muted
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
        SegmentedControl {
            id: picker
            objectName: "denoisePicker"
            segments: logic.segments
            currentIndex: logic.modeIndex
            implicitHeight: 22
            Layout.preferredWidth: 185
            Layout.maximumWidth: 185
            Layout.fillWidth: true
            Accessible.name: "Denoise"
            onActivated: (index) => logic.chooseSegment(index)
        }
    }

    EditSlider {
        objectName: "denoiseStrength"
        visible: logic.showsSlider
        width: control.width
        title: "Strength"
        from: 0
        to: 100
        format: "number"
        reset: 50
        tracksUndo: true
        value: logic.strength
        onWrite: (value) => logic.writeStrength(value)
    }
}
