import QtQuick
import QtQuick.Controls
import Quorvel.Style
import Quorvel.Controls

// The titled value slider of every numeric develop setting. The owner binds `value` and
// handles `write(value)` synchronously; all decisions are EditSliderLogic's.
Item {
    id: slider
    property string title
    property real value
    property real from: 0
    property real to: 1
    // "number", "ev", "degrees" or "percent".
    property string format: "number"
    property real reset: 0
    // Colours of a gradient rail; empty: plain rail with a fill.
    property var track: []
    property bool tracksUndo: false
    readonly property alias logic: logic
    signal write(real value)

    implicitWidth: 220
    implicitHeight: column.implicitHeight + 6

    EditSliderLogic {
        id: logic
        title: slider.title
        value: slider.value
        lower: slider.from
        upper: slider.to
        format: slider.format
        reset: slider.reset
        hasTrack: slider.track.length > 0
        tracksUndo: slider.tracksUndo
        model: Env.model
        onWrite: (value) => slider.write(value)
    }

    readonly property bool active: logic.isTrackHovered || logic.isDragging

    Accessible.role: Accessible.Slider
    Accessible.name: slider.title
    Accessible.description: logic.valueText
    Accessible.onIncreaseAction: logic.accessibilityAdjust(true)
    Accessible.onDecreaseAction: logic.accessibilityAdjust(false)

    Column {
        id: column
        y: 3
        width: parent.width
        spacing: 3

        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, valueBox.height)

            KitLabel {
                id: titleText
                objectName: "sliderTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - valueBox.width - 4)
                text: slider.title
                font.pixelSize: 11
                font.weight: Font.Medium
                maximumLineCount: 1
                color: logic.isChanged ? QuorvelPalette.paper : QuorvelPalette.muted
                TapHandler { onDoubleTapped: logic.setValue(slider.reset, true) }
                HoverHandler { id: titleHover }
                QuorvelToolTip {
                    text: "Double-click to reset · Alt-drag track for fine precision"
                    visible: titleHover.hovered
                    delay: 800
                }
            }

            Item {
                id: valueBox
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: logic.editingValue ? 58 : valueLabel.implicitWidth + 8
                height: valueLabel.implicitHeight + 2

                KitLabel {
                    id: valueLabel
                    objectName: "sliderValue"
                    visible: !logic.editingValue
                    anchors.centerIn: parent
                    text: logic.valueText
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: logic.isChanged ? QuorvelPalette.amber : QuorvelPalette.muted
                }
                QuorvelHover {
                    id: valueHover
                    visible: !logic.editingValue
                    cornerRadius: 4
                    cursor: Qt.IBeamCursor
                    QuorvelToolTip {
                        text: "Click to type an exact value"
                        visible: valueHover.isHovered
                        delay: 800
                    }
                }
                TapHandler {
                    enabled: !logic.editingValue
                    onTapped: logic.beginTyping()
                }

                Loader {
                    anchors.fill: parent
                    active: logic.editingValue
                    sourceComponent: TextInput {
                        id: field
                        objectName: "sliderField"
                        text: logic.draftText
                        onTextEdited: logic.draftText = text
                        horizontalAlignment: TextInput.AlignRight
                        verticalAlignment: TextInput.AlignVCenter
                        leftPadding: 5
                        rightPadding: 5
                        clip: true
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: QuorvelPalette.paper
                        selectByMouse: true
                        Rectangle {
                            z: -1
                            anchors.fill: parent
                            radius: 4
                            color: QuorvelPalette.control
                            border.color: QuorvelPalette.amber
                            border.width: 1
                        }
                        Component.onCompleted: { selectAll(); forceActiveFocus() }
                        onActiveFocusChanged: logic.textFocusChanged(activeFocus)
                        Keys.onReturnPressed: logic.commitTypedValue()
                        Keys.onEnterPressed: logic.commitTypedValue()
                        Keys.onEscapePressed: logic.cancelTyping()
                    }
                }
            }
        }

        Item {
            id: trackArea
            objectName: "sliderTrack"
            width: parent.width
            height: 16
            readonly property real w: Math.max(width, 1)

            Rectangle {
                id: rail
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 4
                radius: 2
                opacity: slider.track.length > 0 ? (slider.active ? 0.92 : 0.78) : 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: slider.track.length > 0 ? slider.track[0] : QuorvelPalette.hairline }
                    GradientStop {
                        position: 1
                        color: slider.track.length > 0 ? slider.track[slider.track.length - 1] : QuorvelPalette.hairline
                    }
                }
            }
            Rectangle {
                objectName: "sliderFill"
                visible: slider.track.length === 0
                anchors.verticalCenter: parent.verticalCenter
                x: Math.min(logic.position, logic.resetPosition) * trackArea.w
                width: Math.abs(logic.position - logic.resetPosition) * trackArea.w
                height: 4
                radius: 2
                color: QuorvelPalette.amber
                opacity: slider.active ? 0.95 : 0.8
            }
            Rectangle {
                objectName: "sliderZeroMark"
                visible: logic.showsZeroMark
                anchors.verticalCenter: parent.verticalCenter
                x: logic.zeroPosition * trackArea.w - 0.75
                width: 1.5
                height: 9
                radius: 0.75
                color: QuorvelPalette.muted
                opacity: 0.75
            }
            Rectangle {
                id: thumb
                objectName: "sliderThumb"
                property real d: slider.active ? 13 : 11
                anchors.verticalCenter: parent.verticalCenter
                x: logic.position * trackArea.w - d / 2
                width: d
                height: d
                Behavior on d { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
                radius: d / 2
                color: logic.isDragging ? QuorvelPalette.cream : QuorvelPalette.paper
                border.color: logic.isDragging ? QuorvelPalette.amber : Qt.rgba(QuorvelPalette.background.r,
                    QuorvelPalette.background.g, QuorvelPalette.background.b, 0.6)
                border.width: logic.isDragging ? 1.5 : 0.75
                Rectangle {
                    z: -1
                    x: 0
                    y: 1
                    width: parent.width
                    height: parent.height
                    radius: parent.radius
                    color: "black"
                    opacity: 0.3
                }
            }

            QuorvelHover { cornerRadius: 4; cursor: Qt.PointingHandCursor }
            MouseArea {
                objectName: "sliderTrackInput"
                anchors.fill: parent
                hoverEnabled: true
                preventStealing: true
                property real startX: 0
                onContainsMouseChanged: logic.isTrackHovered = containsMouse
                onPressed: (mouse) => {
                    startX = mouse.x
                    logic.dragMoved(mouse.x, mouse.x, trackArea.w)
                }
                onPositionChanged: (mouse) => { if (pressed) logic.dragMoved(startX, mouse.x, trackArea.w) }
                onReleased: logic.dragEnded()
                onCanceled: logic.dragEnded()
            }
        }
    }
}
