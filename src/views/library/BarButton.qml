import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A small text button of the library's bars: bordered, or prominent (filled amber); `large`
// for the empty state's import button; an optional symbol before the title and a tint for
// the title while the button stands for a state that is on.
Button {
    id: button
    property bool prominent: false
    property bool large: false
    property string symbol
    property color tint: QuorvelPalette.paper
    property string help
    hoverEnabled: true
    padding: large ? 8 : 3
    leftPadding: large ? 16 : 9
    rightPadding: large ? 16 : 9
    Accessible.name: text
    QuorvelToolTip {
        text: help
        visible: hovered && help !== ""
        delay: 600
    }
    contentItem: Row {
        spacing: 5
        readonly property color tone: !button.enabled ? QuorvelPalette.muted
                                    : button.prominent ? QuorvelPalette.black : button.tint
        Symbol {
            visible: button.symbol !== ""
            name: button.symbol
            size: 11
            color: parent.tone
            anchors.verticalCenter: parent.verticalCenter
        }
        KitLabel {
            text: button.text
            font.pixelSize: button.large ? 13 : 11
            font.weight: Font.Medium
            color: parent.tone
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: button.large ? 30 : 22
        radius: button.large ? 7 : 5
        color: button.prominent ? (button.down ? Qt.darker(QuorvelPalette.amber, 1.15) : QuorvelPalette.amber)
                                : (button.down ? QuorvelPalette.raised : QuorvelPalette.control)
        opacity: button.enabled ? 1 : 0.5
        border.color: button.prominent ? "transparent" : QuorvelPalette.hairline
    }
}
