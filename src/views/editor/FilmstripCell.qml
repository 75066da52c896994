import QtQuick
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library
import Quorvel.Editor

// One photo of the filmstrip: its thumbnail (dimmed when rejected), the pick badge and the
// reject badge or selection toggle on top, the rating dots and edited mark at the bottom, the
// label strip on the bottom edge, and the border of the active or a selected photo 2 points
// outside. What it shows comes from the cell model's roles through FilmstripCellLogic; clicks
// go through the strip's logic; a secondary click opens the photo's context menu.
Item {
    id: cell
    objectName: "filmstripCell"
    required property var model
    required property int index
    property FilmstripLogic stripLogic
    readonly property string photoID: model.id
    // The edit chip shows exactly for edited photos.
    readonly property var look: stripLogic ? stripLogic.cell(stripLogic.selectionSize, model.selected, model.active,
                                                             model.flag, model.rating, model.colorLabel,
                                                             model.chipSlider)
                                           : ({})
    width: 86
    height: 56
    // A photo the catalog no longer holds keeps its place until the list drops it, empty.
    visible: model.known

    Rectangle {
        objectName: "cellBackground"
        anchors.fill: parent
        radius: 3
        color: cell.look.background === "control" ? QuorvelPalette.control : QuorvelPalette.raised
        clip: true

        ThumbnailImage {
            objectName: "filmstripThumbnail"
            anchors.fill: parent
            model: Env.model
            photoID: cell.photoID
            maxPixel: 512
            opacity: cell.look.thumbnailOpacity !== undefined ? cell.look.thumbnailOpacity : 1
        }
    }

    // The top row: the pick badge on the left; the toggle or the reject badge on the right.
    Item {
        id: badges
        objectName: "cellBadges"
        x: 3
        y: 3
        width: cell.width - 6
        height: 16

        Rectangle {
            objectName: "pickBadge"
            visible: cell.look.pickBadge === true
            width: 13
            height: 13
            radius: 6.5
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(0, 0, 0, 0.65)
            Symbol { anchors.centerIn: parent; name: "flag.fill"; size: 8; font.bold: true; color: QuorvelPalette.amber }
        }
        Rectangle {
            objectName: "rejectBadge"
            visible: cell.look.rejectBadge === true
            width: 13
            height: 13
            radius: 6.5
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(0, 0, 0, 0.65)
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 8
                font.bold: true
                color: Qt.rgba(QuorvelPalette.paper.r, QuorvelPalette.paper.g, QuorvelPalette.paper.b, 0.85)
            }
        }
        Loader {
            id: toggle
            objectName: "selectionToggleSlot"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            active: cell.look.toggle === true
            sourceComponent: Rectangle {
                id: toggleButton
                objectName: "selectionToggle"
                readonly property string symbol: cell.look.toggleSymbol
                readonly property string help: cell.look.toggleHelp
                width: 16
                height: 16
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.6)
                Accessible.role: Accessible.CheckBox
                Accessible.name: help
                Accessible.checked: cell.model.selected
                Accessible.onPressAction: if (cell.stripLogic) cell.stripLogic.toggleSync(cell.photoID)
                Symbol {
                    anchors.centerIn: parent
                    name: toggleButton.symbol
                    size: 11
                    font.weight: Font.DemiBold
                    color: cell.model.selected ? QuorvelPalette.amber
                                               : Qt.rgba(QuorvelPalette.paper.r, QuorvelPalette.paper.g, QuorvelPalette.paper.b, 0.75)
                }
                HoverHandler { id: toggleHover }
                // Takes the press for itself, so the cell under it does not also take the click.
                TapHandler {
                    gesturePolicy: TapHandler.WithinBounds
                    onTapped: if (cell.stripLogic) cell.stripLogic.toggleSync(cell.photoID)
                }
                QuorvelToolTip { text: toggleButton.help; visible: toggleHover.hovered }
            }
        }
    }

    // The bottom row: the rating dots on the left, the edited mark on the right, clear of the
    // label strip.
    Item {
        objectName: "cellBottomRow"
        x: 4
        width: cell.width - 8
        height: 8
        y: cell.height - (cell.look.bottomPadding !== undefined ? cell.look.bottomPadding : 3) - height

        Rectangle {
            objectName: "ratingDots"
            visible: (cell.look.ratingDots || 0) > 0
            anchors.verticalCenter: parent.verticalCenter
            width: dotRow.implicitWidth + 7
            height: 7.5
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.65)
            Row {
                id: dotRow
                anchors.centerIn: parent
                spacing: 1.5
                Repeater {
                    model: cell.look.ratingDots || 0
                    delegate: Rectangle { width: 3.5; height: 3.5; radius: 1.75; color: QuorvelPalette.amber }
                }
            }
        }
        Rectangle {
            id: editedMark
            objectName: "editedMark"
            readonly property string help: "Edited"
            visible: cell.look.editedMark === true
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 5
            height: 5
            radius: 2.5
            color: QuorvelPalette.amber
            border.color: Qt.rgba(0, 0, 0, 0.7)
            border.width: 0.75
            HoverHandler { id: editedHover }
            QuorvelToolTip { text: editedMark.help; visible: editedHover.hovered }
        }
    }

    Rectangle {
        objectName: "labelStrip"
        visible: cell.look.labelStrip === true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 2.5
        color: QuorvelPalette.labelColor(cell.model.colorLabel)
    }

    // Outside the cell's clip, so the rounded corners never cut it.
    Rectangle {
        objectName: "cellBorder"
        readonly property string kind: cell.look.border !== undefined ? cell.look.border : "none"
        x: -2
        y: -2
        width: cell.width + 4
        height: cell.height + 4
        radius: 4
        color: "transparent"
        border.width: cell.look.borderWidth !== undefined ? cell.look.borderWidth : 1.25
        border.color: kind === "active" ? QuorvelPalette.amber
                    : kind === "selected" ? Qt.rgba(QuorvelPalette.paper.r, QuorvelPalette.paper.g, QuorvelPalette.paper.b, 0.55)
                    : "transparent"
    }

    // The modifiers of the click itself decide (Shift extends, Ctrl toggles). A click ends any
    // text editing.
    TapHandler {
        id: tap
        acceptedButtons: Qt.LeftButton
        onTapped: {
            cell.forceActiveFocus(Qt.MouseFocusReason)
            if (cell.stripLogic) cell.stripLogic.click(cell.photoID, tap.point.modifiers)
        }
    }
    // The library's photo menu, as the grid cell carries it.
    PhotoContextMenuArea { anchors.fill: parent; photoID: cell.photoID }
}
