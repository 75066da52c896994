import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.ImportSheet

// One starting look: its title on a tile, amber while it is the session's look.
Rectangle {
    id: tile
    required property var modelData
    property ImportOptionsLogic options
    readonly property bool selected: !!modelData.selected
    objectName: "tile_" + modelData.title
    Layout.fillWidth: true
    implicitHeight: 30
    radius: 5
    color: selected ? QuorvelPalette.amber : QuorvelPalette.control
    border.width: 1
    border.color: selected ? QuorvelPalette.amber : QuorvelPalette.hairline
    Accessible.role: Accessible.Button
    Accessible.name: modelData.title
    Accessible.selected: selected

    KitLabel {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        verticalAlignment: Text.AlignVCenter
        text: tile.modelData.title
        font.family: "serif"
        font.italic: true
        font.pixelSize: 13
        color: tile.selected ? QuorvelPalette.background : QuorvelPalette.paper
    }
    QuorvelHover { cornerRadius: 5 }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.options.chooseLook(tile.modelData.key)
    }
}
