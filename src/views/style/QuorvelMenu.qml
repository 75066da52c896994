import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every menu of the program: plain-text entries in the kit's colours.
Menu {
    id: menu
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
