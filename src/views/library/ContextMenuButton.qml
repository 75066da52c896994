import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Library

// One button of the photo context menu: the logic's entry at `slot`. A hidden entry takes no
// room and leaves no gap.
QuorvelMenuItem {
    id: item
    property PhotoContextMenuLogic logic
    property int slot
    readonly property var entry: logic && logic.entries.length > slot ? logic.entries[slot] : ({})
    readonly property bool shown: entry.shown === true
    text: entry.title !== undefined ? entry.title : ""
    destructive: entry.destructive === true
    visible: shown
    enabled: shown && entry.enabled === true
    height: shown ? implicitHeight : 0
    onTriggered: if (logic) logic.trigger(entry.key)
}
