import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A plain symbol button of a grid cell's hover controls: no bezel, its help as a tooltip. It
// takes the press for itself, so the cell under it does not also take the click.
Item {
    id: button
    property string symbol
    property color tint: QuorvelPalette.paper
    property string help
    signal activated()
    width: 20
    height: 20
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: button.activated()

    Symbol {
        anchors.centerIn: parent
        name: button.symbol
        size: 9
        font.weight: Font.DemiBold
        color: button.tint
    }
    HoverHandler { id: hover }
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onTapped: button.activated()
    }
    QuorvelToolTip {
        text: help
        visible: hover.hovered && help !== ""
        delay: 600
    }
}
