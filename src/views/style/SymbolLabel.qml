import QtQuick
import Quorvel.Style

// A title with a symbol before it; callers style it.
Row {
    id: label
    property string title
    property string symbol
    property color color: QuorvelPalette.paper
    property int pixelSize: 13
    property int fontWeight: Font.Normal
    spacing: 6
    Symbol { name: label.symbol; size: label.pixelSize + 2; color: label.color; anchors.verticalCenter: parent.verticalCenter }
    KitLabel {
        text: label.title
        color: label.color
        font.pixelSize: label.pixelSize
        font.weight: label.fontWeight
        anchors.verticalCenter: parent.verticalCenter
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: title
}
