import QtQuick
import QtQuick.Layouts
import Quorvel.Style

// A titled card of the settings window: the title in small spaced capitals above a raised,
// rounded panel holding the card's rows.
ColumnLayout {
    id: card
    property string title
    default property alias content: body.data
    spacing: 10
    Layout.fillWidth: true
    KitLabel {
        text: card.title
        color: QuorvelPalette.muted
        font.family: "monospace"
        font.pixelSize: 10
        font.letterSpacing: 1.6
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 28
        radius: 9
        color: QuorvelPalette.raised
        border.color: QuorvelPalette.hairline
        border.width: 1
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10
        }
    }
}
