import QtQuick
import Quorvel.Style

// The loupe's previous or next button: a chevron on a dim rounded plate at the stage's edge.
// Never disabled: the model clamps the move at the ends of the list.
Rectangle {
    id: button
    property string symbol
    signal clicked()
    width: 34
    height: 52
    radius: 8
    color: Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g, QuorvelPalette.background.b,
                   mouse.containsMouse ? 0.85 : 0.65)
    border.width: 1
    border.color: QuorvelPalette.hairline
    Accessible.role: Accessible.Button
    Accessible.name: symbol === "chevron.left" ? "Previous" : "Next"
    Accessible.onPressAction: button.clicked()
    Symbol {
        anchors.centerIn: parent
        name: button.symbol
        size: 16
        font.weight: Font.Medium
        color: QuorvelPalette.paper
        opacity: 0.85
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
