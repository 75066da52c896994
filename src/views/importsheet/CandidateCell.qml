import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.ImportSheet

// One candidate in the day grid: its preview (or the "photo" symbol), the include checkbox,
// the name with its RAW mark and the library or sidecar line. Everything it shows is decided
// by the day list's row data; a click toggles through the session.
Column {
    id: cell
    property var entry: ({})
    property ImportSheetLogic logic
    spacing: 5
    objectName: "cell_" + (entry.name || "")

    Rectangle {
        id: tile
        width: cell.width
        height: 118
        radius: 5
        clip: true
        color: "transparent"
        border.width: 1
        border.color: cell.entry.amberBorder ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.65)
                                             : QuorvelPalette.hairline
        // An unreadable file says why on hover.
        HoverHandler { id: tileHover }
        QuorvelToolTip {
            text: cell.entry.unreadableReason || ""
            visible: tileHover.hovered && text !== ""
        }

        Item {
            id: picture
            objectName: "picture"
            anchors.fill: parent
            anchors.margins: 1
            opacity: cell.entry.opacity === undefined ? 1 : cell.entry.opacity
            Rectangle { anchors.fill: parent; radius: 4; color: QuorvelPalette.well }
            CandidateThumbnail {
                id: thumbnail
                objectName: "thumbnail"
                anchors.fill: parent
                anchors.margins: 5
                logic: cell.logic
                candidateID: cell.entry.id || ""
            }
            Symbol {
                objectName: "photoSymbol"
                anchors.centerIn: parent
                visible: !thumbnail.hasPicture
                name: "photo"
                size: 18
                color: Qt.rgba(QuorvelPalette.muted.r, QuorvelPalette.muted.g, QuorvelPalette.muted.b, 0.5)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: cell.logic.session.toggle(cell.entry.id, !cell.entry.include)
            }
        }
        CheckBox {
            objectName: "include"
            x: 7
            y: 7
            padding: 0
            checked: !!cell.entry.include
            text: ""
            readonly property string accessibleName: cell.entry.accessibleName || ""
            Accessible.name: accessibleName
            onToggled: cell.logic.session.toggle(cell.entry.id, checked)
        }
    }
    Row {
        width: cell.width
        spacing: 4
        KitLabel {
            objectName: "name"
            width: parent.width - (rawMark.visible ? rawMark.width + 6 : 2)
            text: cell.entry.name || ""
            font.pixelSize: 10
            font.family: "monospace"
            elide: Text.ElideMiddle
        }
        KitLabel {
            id: rawMark
            objectName: "rawMark"
            visible: !!cell.entry.isRAW
            text: "RAW"
            font.pixelSize: 9
            font.family: "monospace"
            color: QuorvelPalette.amber
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    KitLabel {
        objectName: "mark"
        visible: text !== ""
        text: cell.entry.mark || ""
        font.pixelSize: 10
        font.weight: Font.Medium
        color: QuorvelPalette.muted
    }
}
