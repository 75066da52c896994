import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A help text shown over its parent while hovered, drawn as the kit's plain text so nothing
// in it is read as markup.
ToolTip {
    id: tip
    delay: 600
    contentItem: KitLabel {
        text: tip.text
        font.pixelSize: 11
        elide: Text.ElideNone
    }
}
