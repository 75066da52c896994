import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Panels

// Hue, saturation and luminance of one colour band at a time, chosen in a row of swatches.
AdjustmentSectionView {
    id: hsl
    tool: "hsl"
    lead: Row {
        objectName: "bandRow"
        height: 30 + 2
        Repeater {
            model: hsl.section.bands
            delegate: Item {
                id: cell
                required property int index
                required property string title
                required property color color
                required property bool selected
                required property bool changed
                objectName: "band-" + title
                width: (hsl.width - 6) / 8
                height: 30
                Accessible.role: Accessible.Button
                Accessible.name: title
                Component.onCompleted: hsl.section.noteDelegateCreated()

                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    Item {
                        width: 22
                        height: 22
                        Rectangle {
                            objectName: "bandSwatch"
                            anchors.centerIn: parent
                            width: cell.selected ? 20 : 15
                            height: width
                            radius: width / 2
                            color: cell.color
                            border.color: QuorvelPalette.paper
                            border.width: cell.selected ? 2 : 0
                        }
                    }
                    Rectangle {
                        objectName: "bandDot"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 4
                        height: 4
                        radius: 2
                        color: cell.changed ? QuorvelPalette.amber : "transparent"
                    }
                }
                HoverHandler { id: hover }
                QuorvelToolTip {
                    text: cell.title
                    visible: hover.hovered
                    delay: 800
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: hsl.section.band = cell.index
                }
            }
        }
    }
}
