import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A toolbar button: a symbol with or without its title, plain or bordered, and its help text
// as a tooltip. The title also names it to accessibility.
Button {
    id: button
    property string title
    property string symbol
    property string help
    property bool iconOnly: false
    property bool bordered: false
    property color tint: QuorvelPalette.paper
    text: title
    hoverEnabled: true
    padding: 6
    leftPadding: iconOnly ? 6 : 10
    rightPadding: iconOnly ? 6 : 10
    implicitHeight: 28
    Accessible.name: title
    QuorvelToolTip {
        text: help
        visible: hovered && help !== ""
        delay: 600
    }
    contentItem: Item {
        implicitWidth: button.iconOnly ? glyph.implicitWidth : label.implicitWidth
        implicitHeight: 16
        Symbol {
            id: glyph
            visible: button.iconOnly
            anchors.centerIn: parent
            name: button.symbol
            size: 16
            color: button.enabled ? button.tint : QuorvelPalette.muted
        }
        SymbolLabel {
            id: label
            visible: !button.iconOnly
            anchors.centerIn: parent
            title: button.title
            symbol: button.symbol
            pixelSize: 12
            color: button.enabled ? button.tint : QuorvelPalette.muted
        }
    }
    background: Rectangle {
        radius: 6
        color: button.down ? QuorvelPalette.control
                           : (button.hovered && button.enabled ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
        border.color: button.bordered ? QuorvelPalette.hairline : "transparent"
    }
}
