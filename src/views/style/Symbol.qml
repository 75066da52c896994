import QtQuick
import Quorvel.Style

// A named symbol drawn from the icon font; the name must be in the symbol map.
Text {
    property string name
    property real size: 14
    text: Symbols.glyph(name)
    rotation: Symbols.rotation(name)
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    color: QuorvelPalette.paper
    Accessible.ignored: true
}
