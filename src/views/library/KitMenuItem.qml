import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A menu entry drawn like the kit menu's own entries; `destructive` ones read in brick.
MenuItem {
    id: item
    property bool destructive: false
    contentItem: KitLabel {
        text: item.text
        color: !item.enabled ? QuorvelPalette.muted : item.destructive ? QuorvelPalette.brick : QuorvelPalette.paper
    }
    background: Rectangle {
        color: item.highlighted ? QuorvelPalette.amber : "transparent"
        radius: 4
    }
}
