import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Library

// The lazy grid of the visible photos: exactly `columns` cells wide and centred, so Up and
// Down of the keyboard move by one visual row; delegates only for the rows near the viewport.
// It follows the active photo with the least scroll that shows it, eased out over 0.15 s; a
// new request starts from wherever the last one got to.
Item {
    id: area
    objectName: "photoGrid"
    property bool batchBarShown: false
    readonly property alias logic: logic
    readonly property alias grid: grid

    LibraryGrid {
        id: logic
        model: Env.model
        onScrollRequested: index => area.scrollTo(index)
    }

    onWidthChanged: if (width > 0) logic.areaWidth = width
    Component.onCompleted: if (width > 0) logic.areaWidth = width

    function scrollTo(index) {
        scroll.stop()
        const from = grid.contentY
        grid.positionViewAtIndex(index, GridView.Contain)
        const to = grid.contentY
        grid.contentY = from
        if (to === from) return
        scroll.from = from
        scroll.to = to
        scroll.start()
    }

    // One drag source for all cells: a drag carries the plain-text payload a cell computed
    // when it began; an empty payload (a photo just removed) drags nothing.
    function startDrag(payload) {
        if (payload === "") return
        dragSource.payload = payload
        dragSource.Drag.active = true
    }
    function endDrag() { dragSource.Drag.active = false }

    Item {
        id: dragSource
        objectName: "dragSource"
        property string payload
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.mimeData: ({ "text/plain": dragSource.payload })
    }

    function reportViewport() { logic.setViewport(grid.contentY - grid.originY, grid.height) }

    GridView {
        id: grid
        objectName: "grid"
        x: Math.round((area.width - logic.contentWidth) / 2)
        width: logic.columns * (logic.columnWidth + 18)
        height: area.height
        cellWidth: logic.columnWidth + 18
        cellHeight: logic.rowPitch
        topMargin: 18
        bottomMargin: logic.bottomPadding
        cacheBuffer: Math.floor(logic.rowPitch / 2)
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        // No current item: it would keep its delegate alive wherever the grid scrolls.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        model: logic.photos
        delegate: GridCell {
            width: logic.columnWidth
            height: logic.cellHeight
            gridLogic: logic
            onDragStarted: payload => area.startDrag(payload)
            onDragEnded: area.endDrag()
        }
        onContentYChanged: area.reportViewport()
        onHeightChanged: area.reportViewport()
        onOriginYChanged: area.reportViewport()
        Component.onCompleted: area.reportViewport()

        ScrollBar.vertical: ScrollBar {
            objectName: "gridScrollBar"
            parent: area
            x: area.width - width
            height: area.height
            policy: ScrollBar.AsNeeded
        }

        Behavior on bottomMargin {
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
    }

    NumberAnimation {
        id: scroll
        objectName: "scrollAnimation"
        target: grid
        property: "contentY"
        duration: 150
        easing.type: Easing.OutCubic
    }
}
