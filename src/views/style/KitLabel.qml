import QtQuick
import Quorvel.Style

// The kit's text: always plain, so names from files and peers never render as markup.
Text {
    textFormat: Text.PlainText
    color: QuorvelPalette.paper
    font.family: "Inter"
    font.pixelSize: 13
    elide: Text.ElideRight
}
