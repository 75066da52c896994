import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A small text button of the library's bars: bordered, or prominent (filled amber); `large`
// for the empty state's import button.
Button {
    id: button
    property bool prominent: false
    property bool large: false
    hoverEnabled: true
    padding: large ? 8 : 3
    leftPadding: large ? 16 : 9
    rightPadding: large ? 16 : 9
    Accessible.name: text
    contentItem: KitLabel {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: button.large ? 13 : 11
        font.weight: Font.Medium
        color: !button.enabled ? QuorvelPalette.muted
             : button.prominent ? QuorvelPalette.black : QuorvelPalette.paper
    }
    background: Rectangle {
        radius: button.large ? 7 : 5
        color: button.prominent ? (button.down ? Qt.darker(QuorvelPalette.amber, 1.15) : QuorvelPalette.amber)
                                : (button.down ? QuorvelPalette.raised : QuorvelPalette.control)
        opacity: button.enabled ? 1 : 0.5
        border.color: button.prominent ? "transparent" : QuorvelPalette.hairline
    }
}
