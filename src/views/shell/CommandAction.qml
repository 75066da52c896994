import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Shell

// One item of the menu bar: its title, enabled state, check mark and key text come from the
// commands; choosing it runs the command there. It holds no key itself: the window's
// application-wide shortcuts do.
Action {
    id: action
    property AppCommands commands
    property string command
    readonly property var info: commands && commands.items[command]
                                ? commands.items[command]
                                : ({ title: "", enabled: false, checked: false, shortcut: "" })
    readonly property string keys: info.shortcut
    objectName: "command-" + command
    text: info.title
    enabled: info.enabled
    onTriggered: commands.trigger(command)
}
