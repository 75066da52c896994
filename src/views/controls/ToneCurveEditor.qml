import QtQuick
import QtQuick.Controls
import Quorvel.Style
import Quorvel.Controls

// The tone-curve editor: channel buttons, Reset, the square canvas and the hint. The owner binds
// `curves` and handles `write(curves)` synchronously; all decisions are ToneCurveLogic's.
Item {
    id: editor
    property var curves
    // The photo's histogram (optional): its luma bins are drawn behind the curve.
    property var histogram
    readonly property alias logic: logic
    signal write(var curves)

    implicitWidth: 260
    implicitHeight: column.implicitHeight

    ToneCurveLogic {
        id: logic
        model: Env.model
        onWrite: (curves) => editor.write(curves)
    }
    // Until the owner gives curves the editor shows four straight lines.
    Binding {
        target: logic
        property: "curves"
        value: editor.curves
        when: editor.curves !== undefined
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        Row {
            width: parent.width
            spacing: 5
            Repeater {
                model: 4
                delegate: Rectangle {
                    id: chip
                    required property int index
                    readonly property bool selected: logic.channel === index
                    readonly property color tone: logic.channelColor(index)
                    objectName: "curveChannel" + index
                    width: chipRow.implicitWidth + 18
                    height: chipRow.implicitHeight + 6
                    radius: height / 2
                    color: selected ? tone : QuorvelPalette.control
                    border.width: 1
                    border.color: Qt.rgba(tone.r, tone.g, tone.b, selected ? 0 : 0.45)
                    Accessible.role: Accessible.Button
                    Accessible.name: logic.buttonTitle(index)
                    Accessible.selected: selected
                    Accessible.onPressAction: logic.channel = index
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 3
                        KitLabel {
                            text: logic.buttonTitle(chip.index)
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            color: chip.selected ? QuorvelPalette.background : chip.tone
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Rectangle {
                            objectName: "curveChannelDot" + chip.index
                            visible: logic.dotChannels[chip.index]
                            width: 4
                            height: 4
                            radius: 2
                            color: chip.tone
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    QuorvelHover { cornerRadius: 99 }
                    TapHandler { onTapped: logic.channel = chip.index }
                }
            }
        }

        ToneCurveCanvas {
            id: canvas
            objectName: "curveCanvas"
            width: parent.width
            height: width
            logic: logic
            histogram: editor.histogram
            Accessible.role: Accessible.Slider
            Accessible.name: logic.accessibilityLabel
            Accessible.description: logic.accessibilityValue
            Accessible.onIncreaseAction: logic.accessibilityAdjust(true)
            Accessible.onDecreaseAction: logic.accessibilityAdjust(false)

            MouseArea {
                objectName: "curveCanvasInput"
                anchors.fill: parent
                preventStealing: true
                property real startX: 0
                // Qt reports a double click at the second press; like a double tap, the reset
                // waits for the end of that click's drag.
                property bool resetOnRelease: false
                onPressed: (mouse) => {
                    startX = mouse.x
                    logic.dragChanged(startX, mouse.y, canvas.width, canvas.height)
                }
                onPositionChanged: (mouse) => {
                    if (pressed) logic.dragChanged(startX, mouse.y, canvas.width, canvas.height)
                }
                onReleased: {
                    logic.dragEnded()
                    if (resetOnRelease) {
                        resetOnRelease = false
                        logic.resetChannel()
                    }
                }
                onCanceled: { resetOnRelease = false; logic.dragEnded() }
                onDoubleClicked: resetOnRelease = true
            }
        }

        Item {
            width: parent.width
            height: hint.implicitHeight
            KitLabel {
                id: hint
                width: parent.width
                text: "Drag a handle vertically · Double-click curve to reset channel."
                font.pixelSize: 10
                font.weight: Font.Medium
                color: QuorvelPalette.muted
                wrapMode: Text.WordWrap
            }
        }
    }

    // Reset sits at the trailing end of the channel row.
    KitLabel {
        id: resetButton
        objectName: "curveReset"
        anchors.right: parent.right
        y: (column.children[0].height - height) / 2
        text: "Reset"
        font.pixelSize: 10
        font.weight: Font.Medium
        color: logic.resetEnabled ? QuorvelPalette.paper : Qt.rgba(QuorvelPalette.muted.r, QuorvelPalette.muted.g,
            QuorvelPalette.muted.b, 0.5)
        enabled: logic.resetEnabled
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: logic.resetChannel()
        HoverHandler { id: resetHover }
        QuorvelToolTip {
            text: logic.resetHelp
            visible: resetHover.hovered
            delay: 800
        }
        TapHandler { onTapped: logic.resetChannel() }
    }
}
