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
    delegate: QuorvelMenuItem {
        readonly property var info: action && action.info ? action.info : null
        marked: info !== null && info.checked
        shortcut: info ? info.shortcut : ""
    }
}
