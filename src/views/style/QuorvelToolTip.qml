import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every tooltip of the program: the kit's plain text (names from files, cards and peers never
// render as markup) in paper on the raised colour, shown after a short rest over its parent.
// Long texts wrap within a bounded width and stop after a few lines.
ToolTip {
    id: tip
    delay: 600
    contentWidth: Math.min(label.implicitWidth, 340)
    contentItem: KitLabel {
        id: label
        text: tip.text
        color: QuorvelPalette.paper
        font.pixelSize: 11
        wrapMode: Text.Wrap
        maximumLineCount: 6
    }
    background: Rectangle { color: QuorvelPalette.raised; border.color: QuorvelPalette.hairline; radius: 4 }
}
