import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A survey tile's corner button: a symbol on a 24-point disc, its help as a tooltip. It takes
// the press for itself, so the tile under it does not also take the click.
Rectangle {
    id: disc
    property string symbol
    property string help
    property bool on: false
    property color symbolColor: QuorvelPalette.paper
    property color discColor: QuorvelPalette.background
    signal activated()
    width: 24
    height: 24
    radius: 12
    color: discColor
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: disc.activated()

    Symbol {
        anchors.centerIn: parent
        name: disc.symbol
        size: 10
        font.weight: Font.DemiBold
        color: disc.symbolColor
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onTapped: disc.activated()
    }
    QuorvelToolTip {
        text: help
        visible: hover.hovered
        delay: 600
    }
}
