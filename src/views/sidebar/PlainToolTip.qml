import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A tooltip that shows its text as plain text: names from files, cards and peers never render
// as markup. Long texts wrap within a bounded width and stop after a few lines.
ToolTip {
    id: tip
    delay: 600
    contentWidth: Math.min(label.implicitWidth, 340)
    contentItem: KitLabel {
        id: label
        text: tip.text
        font.pixelSize: 12
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 6
    }
    background: Rectangle { color: QuorvelPalette.raised; border.color: QuorvelPalette.hairline; radius: 4 }
}
