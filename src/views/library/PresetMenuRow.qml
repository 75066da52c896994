import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// One row of a Preset menu (the batch bar's, the info panel's and the context menu's): a section
// header, a separator or an entry (the inert "No user presets yet" is an entry that is not
// enabled). `row` is one of the logic's preset items. The highlight is the hosting menu's.
MenuItem {
    id: entry
    required property var row
    readonly property bool isHeader: row.kind === "header"
    readonly property bool isSeparator: row.kind === "separator"
    text: row.title !== undefined ? row.title : ""
    enabled: row.kind === "entry" && row.enabled
    height: isSeparator ? 9 : implicitHeight
    contentItem: Item {
        implicitHeight: entry.isSeparator ? 1 : entryText.implicitHeight
        implicitWidth: entryText.implicitWidth
        KitLabel {
            id: entryText
            visible: !entry.isSeparator
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.isHeader || !entry.enabled ? QuorvelPalette.muted : QuorvelPalette.paper
            font.pixelSize: entry.isHeader ? 11 : 13
            font.weight: entry.isHeader ? Font.DemiBold : Font.Normal
        }
        Hairline { visible: entry.isSeparator; anchors.verticalCenter: parent.verticalCenter }
    }
}
