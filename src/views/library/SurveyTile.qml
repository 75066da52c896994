import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library

// One surveyed photo: its print in its own proportions (filled and cropped to the clamped
// box), pick and reject discs on the picture's top corner, the amber outline while active,
// all dimmed for a reject; under it the file name and the rating dots. Every action goes
// through the survey's logic, which selects this photo alone first.
Item {
    id: tile
    objectName: "surveyTile"
    required property SurveyLogic logic
    // The rows model's map for this photo; `known` false draws nothing.
    required property var info
    required property real tileWidth
    required property real visibleHeight
    readonly property string photoID: info.id
    readonly property real printHeight: info.known ? logic.printHeight(tileWidth, info.aspect, visibleHeight) : 0

    visible: info.known
    width: tileWidth
    height: info.known ? logic.tileHeight(tileWidth, info.aspect, visibleHeight) : 0

    Item {
        id: printArea
        width: tile.width
        height: tile.printHeight
        opacity: tile.info.flag === "reject" ? 0.35 : 1

        PrintFrame {
            id: print
            objectName: "surveyPrint"
            anchors.fill: parent
            border: 3
            Item {
                id: box
                width: print.width - 6
                height: print.height - 6
                clip: true
                readonly property size filled: tile.logic.fillSize(width, height, tile.info.photoAspect ?? 4 / 3)
                ThumbnailImage {
                    objectName: "surveyThumbnail"
                    anchors.centerIn: parent
                    width: box.filled.width
                    height: box.filled.height
                    model: Env.model
                    photoID: tile.photoID
                    maxPixel: 1024
                }
                Row {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 6
                    spacing: 4
                    SurveyDisc {
                        objectName: "surveyPick"
                        symbol: "flag.fill"
                        help: "Pick (P)"
                        on: tile.info.flag === "pick"
                        symbolColor: on ? QuorvelPalette.background : QuorvelPalette.paper
                        discColor: on ? QuorvelPalette.amber : Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g,
                                                                        QuorvelPalette.background.b, 0.75)
                        onActivated: tile.logic.togglePick(tile.photoID)
                    }
                    SurveyDisc {
                        objectName: "surveyReject"
                        symbol: "xmark"
                        help: "Reject (X)"
                        on: tile.info.flag === "reject"
                        symbolColor: on ? QuorvelPalette.paper : Qt.rgba(QuorvelPalette.paper.r, QuorvelPalette.paper.g,
                                                                          QuorvelPalette.paper.b, 0.9)
                        discColor: on ? QuorvelPalette.brick : Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g,
                                                                        QuorvelPalette.background.b, 0.75)
                        onActivated: tile.logic.toggleReject(tile.photoID)
                    }
                }
            }
        }
        Rectangle {
            objectName: "surveyOutline"
            visible: tile.info.active === true
            x: -2
            y: -2
            width: print.width + 4
            height: print.height + 4
            color: "transparent"
            border.color: QuorvelPalette.amber
            border.width: 2
        }
    }

    Item {
        y: printArea.height + 8
        width: tile.width
        height: 16
        KitLabel {
            objectName: "surveyFilename"
            anchors.left: parent.left
            anchors.right: dots.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: tile.info.filename ?? ""
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.family: "monospace"
            font.pixelSize: 10
            color: QuorvelPalette.muted
        }
        InteractiveStarDots {
            id: dots
            objectName: "surveyDots"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            rating: tile.info.rating ?? 0
            onRate: newRating => tile.logic.rate(tile.photoID, newRating)
        }
    }

    // A click selects the photo alone and ends any text editing; a double click also opens it.
    TapHandler {
        id: tap
        onTapped: {
            tile.forceActiveFocus(Qt.MouseFocusReason)
            tile.logic.tap(tile.photoID, tap.tapCount)
        }
    }
    PhotoContextMenuArea { anchors.fill: parent; photoID: tile.photoID }
}
