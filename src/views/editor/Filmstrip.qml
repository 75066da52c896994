import QtQuick
import Quorvel.Style
import Quorvel.Editor

// The strip of visible photos under the canvas: a horizontal list over the grid's cell model
// whose cells are made only near the view, on the palette's black, with the perforations
// drawn over everything. A change of the active photo (after the first value) centres its
// cell with a short ease-out from where the strip is; a newer change restarts from there, so
// a held key never queues animations.
Rectangle {
    id: strip
    objectName: "filmstrip"
    implicitHeight: 92
    color: QuorvelPalette.black

    FilmstripLogic {
        id: logic
        objectName: "filmstripLogic"
        model: Env.model
        onScrollRequested: (row) => strip.centre(row)
    }

    function centre(row) {
        scroll.stop()
        scroll.from = list.contentX
        scroll.to = logic.centredX(row, list.width)
        scroll.start()
    }

    ListView {
        id: list
        objectName: "filmstripList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 7
        leftMargin: 12
        rightMargin: 12
        // About one strip's width of cells is kept ready on either side.
        cacheBuffer: Math.max(0, Math.round(width))
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: logic.photos
        delegate: FilmstripCell {
            y: (list.height - height) / 2
            stripLogic: logic
        }

        NumberAnimation {
            id: scroll
            target: list
            property: "contentX"
            duration: 150
            easing.type: Easing.OutQuad
        }
    }

    FilmstripPerforations {
        objectName: "filmstripPerforations"
        anchors.fill: parent
        Accessible.ignored: true
    }
}
