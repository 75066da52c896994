import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library

// One photo of the grid: its print centred on a square as wide as the column, the amber
// outline of the active or a selected photo, the badges, chips and hover buttons on the
// picture's corners, and the name line with the rating dots. Everything shown comes from the
// cell model's roles; clicks, dots, buttons and drags go through the grid's logic.
//
// Scrolling makes and drops cells all the time, so anything a cell shows only sometimes (the
// badges, chips, hover buttons, dots, tooltip) is loaded only while it shows.
Item {
    id: cell
    objectName: "gridCell"
    required property var model
    required property int index
    property LibraryGrid gridLogic
    readonly property string photoID: model.id
    readonly property bool hovered: hover.hovered
    readonly property size printSize: gridLogic ? gridLogic.printSize(width, model.aspect) : Qt.size(width, width)
    // A drag of this cell began; `payload` is empty when nothing may be dragged.
    signal dragStarted(string payload)
    signal dragEnded()

    // The print centred on a square as wide as the column; a rejected photo's print and
    // outline are dimmed together.
    PrintFrame {
            id: print
            objectName: "cellPrint"
            x: (cell.width - width) / 2
            y: (cell.width - height) / 2
            width: cell.printSize.width
            height: cell.printSize.height
            border: 3
            opacity: cell.model.printOpacity

            Item {
                id: picture
                anchors.fill: parent
                // Only the marks could reach past the picture; a clip costs every frame.
                clip: marks.active || hoverControls.active

                ThumbnailImage {
                    objectName: "cellThumbnail"
                    fillMode: ThumbnailImage.Fill
                    anchors.fill: parent
                    model: Env.model
                    photoID: cell.photoID
                    maxPixel: 512
                }

                // The badges, the edit chip and the warnings: most cells have none of them.
                Loader {
                    id: marks
                    objectName: "marks"
                    anchors.fill: parent
                    active: cell.model.marks
                    sourceComponent: Item {
                        Loader {
                            objectName: "badges"
                            x: 5
                            y: 5
                            active: cell.model.badges.length > 0
                            sourceComponent: Row {
                                spacing: 4
                                Repeater {
                                    model: cell.model.badges
                                    delegate: Rectangle {
                                        id: badge
                                        required property string modelData
                                        objectName: "badge:" + modelData
                                        width: 19
                                        height: 19
                                        radius: 9.5
                                        color: modelData === "pick" ? QuorvelPalette.amber
                                             : Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g,
                                                       QuorvelPalette.background.b, modelData === "reject" ? 0.85 : 0.88)
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: modelData === "pick" ? "Picked" : modelData === "reject" ? "Rejected" : ""
                                        Symbol {
                                            anchors.centerIn: parent
                                            name: badge.modelData === "pick" ? "flag.fill"
                                                : badge.modelData === "reject" ? "xmark" : "exclamationmark.triangle.fill"
                                            size: 9
                                            font.weight: badge.modelData === "missing" ? Font.DemiBold : Font.Bold
                                            color: badge.modelData === "pick" ? QuorvelPalette.background
                                                 : badge.modelData === "reject" ? QuorvelPalette.paper : QuorvelPalette.amber
                                        }
                                        HoverHandler { id: badgeHover; enabled: badge.modelData === "missing" }
                                        QuorvelToolTip {
                                            text: "Original file missing — right-click to relink"
                                            visible: badgeHover.hovered
                                            delay: 600
                                        }
                                    }
                                }
                            }
                        }

                        Loader {
                            objectName: "editChip"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 5
                            active: cell.model.chipSlider || cell.model.chipRAW
                            sourceComponent: Rectangle {
                                width: chip.implicitWidth + 10
                                height: chip.implicitHeight + 6
                                radius: 3
                                color: Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g, QuorvelPalette.background.b, 0.78)
                                Row {
                                    id: chip
                                    anchors.centerIn: parent
                                    spacing: 3
                                    Symbol {
                                        objectName: "chipSlider"
                                        visible: cell.model.chipSlider
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "slider.horizontal.3"
                                        size: 9
                                        color: QuorvelPalette.paperBright
                                    }
                                    Text {
                                        objectName: "chipRAW"
                                        visible: cell.model.chipRAW
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "RAW"
                                        textFormat: Text.PlainText
                                        font.family: "monospace"
                                        font.pixelSize: 9
                                        color: QuorvelPalette.paperBright
                                    }
                                }
                            }
                        }

                        Loader {
                            objectName: "warnings"
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 5
                            active: cell.model.warnings.length > 0
                            sourceComponent: Row {
                                spacing: 3
                                Repeater {
                                    model: cell.model.warnings
                                    delegate: Rectangle {
                                        required property string modelData
                                        objectName: "warning:" + modelData
                                        width: warning.implicitWidth + 10
                                        height: warning.implicitHeight + 4
                                        radius: height / 2
                                        color: Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g, QuorvelPalette.background.b, 0.82)
                                        Text {
                                            id: warning
                                            anchors.centerIn: parent
                                            text: parent.modelData
                                            textFormat: Text.PlainText
                                            font.pixelSize: 9
                                            font.weight: Font.DemiBold
                                            color: QuorvelPalette.paper
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Loader {
                    id: hoverControls
                    objectName: "hoverControls"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    active: cell.hovered
                    sourceComponent: Rectangle {
                        width: buttons.implicitWidth + 8
                        height: buttons.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g, QuorvelPalette.background.b, 0.84)
                        border.color: QuorvelPalette.hairline
                        border.width: 0.75
                        NumberAnimation on opacity { from: 0; to: 1; duration: 120; easing.type: Easing.OutQuad }
                        // The cell's tooltip is the file name, shown as it is.
                        QuorvelToolTip {
                            objectName: "cellTooltip"
                            parent: cell
                            text: cell.model.filename
                            visible: true
                            delay: 700
                        }
                        Row {
                            id: buttons
                            anchors.centerIn: parent
                            spacing: 3
                            CellButton {
                                objectName: "pickButton"
                                symbol: "flag.fill"
                                tint: cell.model.flag === "pick" ? QuorvelPalette.amber : QuorvelPalette.paper
                                help: "Pick (P)"
                                onActivated: if (cell.gridLogic) cell.gridLogic.togglePick(cell.photoID)
                            }
                            CellButton {
                                objectName: "rejectButton"
                                symbol: "xmark"
                                tint: cell.model.flag === "reject" ? QuorvelPalette.brick : QuorvelPalette.paper
                                help: "Reject (X)"
                                onActivated: if (cell.gridLogic) cell.gridLogic.toggleReject(cell.photoID)
                            }
                        }
                    }
                }
            }
        }


    Rectangle {
        objectName: "cellOutline"
        visible: cell.model.outline > 0
        x: print.x - 2
        y: print.y - 2
        width: print.width + 4
        height: print.height + 4
        opacity: cell.model.printOpacity
        color: "transparent"
        border.color: QuorvelPalette.amber
        border.width: cell.model.outline
    }

    // The name line: the label dot, the look's name and the copy name, the dots at the end.
    readonly property real nameY: cell.width + 7
    readonly property real nameHeight: 16

    Rectangle {
        id: labelDot
        objectName: "labelDot"
        y: cell.nameY + (cell.nameHeight - height) / 2
        visible: cell.model.colorLabel > 0
        width: 6
        height: 6
        radius: 3
        color: QuorvelPalette.labelColor(cell.model.colorLabel)
    }
    Text {
        id: lookName
        objectName: "lookName"
        x: labelDot.visible ? 11 : 0
        y: cell.nameY
        height: cell.nameHeight
        // The room left; the copy chip follows the text as drawn.
        width: cell.width - x - (copyChip.active ? copyChip.width + 5 : 0) - 4 - dots.width
        verticalAlignment: Text.AlignVCenter
        text: cell.model.lookName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: "serif"
        font.italic: true
        font.pixelSize: 12
        // Dimmed through the colour: an opacity would cost an extra layer per cell.
        color: cell.model.selected ? QuorvelPalette.paper
                                   : Qt.rgba(QuorvelPalette.paper.r, QuorvelPalette.paper.g, QuorvelPalette.paper.b, 0.88)
    }
    Loader {
        id: copyChip
        objectName: "copyName"
        x: lookName.x + lookName.contentWidth + 5
        y: cell.nameY + (cell.nameHeight - height) / 2
        active: cell.model.copyName !== ""
        sourceComponent: Rectangle {
            width: Math.min(copy.implicitWidth + 8, cell.width / 3)
            height: copy.implicitHeight + 2
            radius: 3
            color: QuorvelPalette.control
            Text {
                id: copy
                anchors.centerIn: parent
                width: parent.width - 8
                text: cell.model.copyName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: "monospace"
                font.pixelSize: 9
                color: QuorvelPalette.muted
            }
        }
    }

    Loader {
        id: dots
        objectName: "dots"
        anchors.right: parent.right
        y: cell.nameY + (cell.nameHeight - 14) / 2
        width: 63
        active: cell.model.rating > 0 || cell.hovered
        sourceComponent: InteractiveStarDots {
            rating: cell.model.rating
            onRate: newRating => { if (cell.gridLogic) cell.gridLogic.rate(cell.photoID, newRating) }
        }
    }

    HoverHandler { id: hover }
    PhotoContextMenuArea { anchors.fill: parent; photoID: cell.photoID }
    // Shift extends and Ctrl toggles; Alt and Meta are ignored. A second tap of a double click
    // opens the photo, after the first has selected it. A click on a photo ends any text
    // editing, so the next key acts on the photos.
    TapHandler {
        id: tap
        onTapped: {
            cell.forceActiveFocus(Qt.MouseFocusReason)
            if (!cell.gridLogic) return
            if (tap.tapCount % 2 === 0) {
                cell.gridLogic.openInEditor(cell.photoID)
                return
            }
            cell.gridLogic.select(cell.photoID, (tap.point.modifiers & Qt.ShiftModifier) !== 0,
                                  (tap.point.modifiers & Qt.ControlModifier) !== 0)
        }
    }
    // The payload is taken when the drag starts, from the selection as it is then.
    DragHandler {
        id: drag
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            if (drag.active)
                cell.dragStarted(cell.gridLogic ? cell.gridLogic.dragPayload(cell.photoID, cell.model.selected) : "")
            else
                cell.dragEnded()
        }
    }
}
