import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every menu entry of the program, whether declared in a menu, made from a list
// (`QuorvelMenu.entries`) or by a menu's Action. Plain text in paper (muted when disabled, brick
// when `destructive`), dark on the amber highlight under the pointer; a check mark when checked
// or `marked`, an optional symbol before the text and key text (`shortcut`) after it. A
// `divider` is a hairline and a `header` a small muted title; neither can be chosen.
MenuItem {
    id: entry
    property bool destructive: false
    property bool divider: false
    property bool header: false
    property bool marked: false
    property string symbol
    property string shortcut
    // The text colour for this entry's state.
    readonly property color foreground: !entry.enabled ? QuorvelPalette.muted
        : entry.highlighted ? QuorvelPalette.background
        : entry.destructive ? QuorvelPalette.brick : QuorvelPalette.paper
    readonly property bool checkShown: entry.checked || entry.marked
    enabled: !divider && !header
    implicitHeight: divider ? 9 : 26
    leftPadding: 8
    rightPadding: 8
    indicator: null
    arrow: null
    contentItem: Item {
        implicitHeight: entry.divider ? 1 : title.implicitHeight
        implicitWidth: entry.divider ? 0 : check.width + row.implicitWidth + trailing.implicitWidth + 24
        Hairline { visible: entry.divider; anchors.verticalCenter: parent.verticalCenter; width: parent.width }
        KitLabel {
            id: check
            objectName: entry.objectName !== "" ? entry.objectName + "Check" : ""
            visible: !entry.divider && entry.checkShown
            width: 14
            anchors.verticalCenter: parent.verticalCenter
            text: entry.checkShown ? "✓" : ""
            color: entry.foreground
        }
        Row {
            id: row
            visible: !entry.divider
            x: check.width
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                visible: entry.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: entry.symbol
                size: 14
                color: entry.foreground
            }
            KitLabel {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                color: entry.header ? QuorvelPalette.muted : entry.foreground
                font.pixelSize: entry.header ? 11 : 13
                font.weight: entry.header ? Font.DemiBold : Font.Normal
            }
        }
        KitLabel {
            id: trailing
            visible: !entry.divider
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: entry.subMenu ? "›" : entry.shortcut
            color: entry.highlighted ? entry.foreground : QuorvelPalette.muted
            font.pixelSize: 12
        }
    }
    background: Rectangle {
        implicitWidth: 180
        color: entry.highlighted && entry.enabled ? QuorvelPalette.amber : "transparent"
        radius: 4
    }
}
