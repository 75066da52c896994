import QtQuick
import Quorvel.Style
import Quorvel.Controls

// One photo of the grid: its thumbnail printed on a square as wide as the column, the amber
// outline of the active or a selected photo, and the name line below.
Item {
    id: cell
    objectName: "gridCell"
    required property var model
    required property int index
    readonly property string photoID: model.id
    signal clicked(string id, bool extend, bool toggle)

    Item {
        id: square
        width: cell.width
        height: cell.width

        PrintFrame {
            anchors.fill: parent
            border: 3
            ThumbnailImage {
                objectName: "cellThumbnail"
                width: square.width - 6
                height: square.height - 6
                model: Env.model
                photoID: cell.photoID
                maxPixel: 512
            }
        }
        Rectangle {
            visible: cell.model.active || cell.model.selected
            anchors.fill: parent
            anchors.margins: -2
            color: "transparent"
            border.color: QuorvelPalette.amber
            border.width: cell.model.active ? 2 : 1.25
        }
    }

    TapHandler {
        id: tap
        onTapped: cell.clicked(cell.photoID, (tap.point.modifiers & Qt.ShiftModifier) !== 0,
                               (tap.point.modifiers & Qt.ControlModifier) !== 0)
    }
}
