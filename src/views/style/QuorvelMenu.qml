import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every menu of the program: plain-text entries in the kit's colours.
Menu {
    id: menu
    // Counted open in its window while shown (the single-key shortcuts stand aside).
    readonly property OpenCounter openCounter: OpenCounter { open: menu.visible; item: menu.parent }
    delegate: MenuItem {
        id: entry
        contentItem: KitLabel {
            text: entry.text
            color: entry.enabled ? QuorvelPalette.paper : QuorvelPalette.muted
        }
        background: Rectangle {
            color: entry.highlighted ? QuorvelPalette.amber : "transparent"
            radius: 4
        }
    }
    background: Rectangle {
        implicitWidth: 200
        color: QuorvelPalette.raised
        border.color: QuorvelPalette.hairline
        radius: 6
    }
}
