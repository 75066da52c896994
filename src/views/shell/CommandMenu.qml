import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Shell

// A menu of the menu bar (or one of its submenus): the kit's menu with each item's key text
// at the trailing edge and a check mark on a toggle that is on. A submenu names its command,
// which decides whether it is enabled.
QuorvelMenu {
    id: menu
    property AppCommands commands
    property string command
    objectName: "menu-" + (command !== "" ? command : title)
    // Wide enough for the longest title and its keys.
    width: 300
    enabled: command === "" || (commands && commands.items[command] ? commands.items[command].enabled : false)
    delegate: MenuItem {
        id: entry
        readonly property var info: entry.action && entry.action.info ? entry.action.info : null
        arrow: null
        indicator: null
        contentItem: Item {
            implicitHeight: 22
            KitLabel {
                id: title
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                color: entry.enabled ? QuorvelPalette.paper : QuorvelPalette.muted
            }
            KitLabel {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.info !== null && entry.info.checked
                text: "✓"
                color: title.color
            }
            KitLabel {
                id: keys
                anchors.right: parent.right
                anchors.rightMargin: entry.subMenu ? 16 : 4
                anchors.verticalCenter: parent.verticalCenter
                text: entry.subMenu ? "›" : (entry.info ? entry.info.shortcut : "")
                color: QuorvelPalette.muted
                font.pixelSize: 12
            }
        }
        background: Rectangle {
            color: entry.highlighted && entry.enabled ? QuorvelPalette.amber : "transparent"
            radius: 4
        }
    }
}
