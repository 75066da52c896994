import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Library

// The survey: a handful of photos side by side as large prints, in rows of two or three on
// the well. Tiles vary in height, so each row is as tall as its tallest tile and the list of
// rows stays lazy: a selection of hundreds builds only the rows near the view.
Item {
    id: survey
    objectName: "surveyView"
    readonly property SurveyLogic logic: SurveyLogic { model: Env.model }
    // The room the batch bar takes over the bottom of the view while it shows.
    property real batchBarSpace: 0

    Rectangle { anchors.fill: parent; color: QuorvelPalette.well }

    ListView {
        id: list
        objectName: "surveyList"
        anchors.fill: parent
        clip: true
        spacing: 16
        topMargin: 20
        bottomMargin: survey.logic.bottomInset(survey.logic.bottomPadding, survey.batchBarSpace)
        boundsBehavior: Flickable.StopAtBounds
        model: survey.logic.rows
        // No current row: a current item would be kept built however far the view scrolls.
        currentIndex: -1
        readonly property real tileWidth: survey.logic.tileWidth(width, survey.logic.columns)
        // What shows between the margins: no tile is taller, so a whole row fits in view.
        readonly property real visibleHeight: height - topMargin - bottomMargin
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Item {
            id: row
            objectName: "surveyRow"
            required property var tiles
            required property real tallest
            width: list.width
            height: survey.logic.rowHeight(list.tileWidth, tallest, list.visibleHeight)

            Row {
                x: 20
                spacing: 16
                // By count, not by the list itself: a tile keeps its item while its photo's
                // data changes, so the second click of a double click reaches the same tile.
                Repeater {
                    model: row.tiles.length
                    delegate: Item {
                        id: cell
                        required property int index
                        width: list.tileWidth
                        height: row.height
                        SurveyTile {
                            anchors.verticalCenter: parent.verticalCenter
                            logic: survey.logic
                            info: row.tiles[cell.index] ?? {}
                            tileWidth: list.tileWidth
                            visibleHeight: list.visibleHeight
                        }
                    }
                }
            }
        }
    }
}
