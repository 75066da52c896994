import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Editor

// The side-by-side comparison: the before draft and the current draft, each fitted into its
// own pane, a hairline between them and the "Before" and "After" pills. No input, no zoom or
// pan; the geometry comes from CanvasComparison.
Item {
    id: sideBySide
    objectName: "canvasSideBySide"
    property QtObject canvas
    property CanvasComparison comparison

    Rectangle {
        objectName: "beforePane"
        x: sideBySide.comparison.beforePane.x
        y: sideBySide.comparison.beforePane.y
        width: sideBySide.comparison.paneWidth
        height: sideBySide.comparison.paneHeight
        color: QuorvelPalette.well
        clip: true
        PreviewImageItem {
            objectName: "sideBySideBefore"
            visible: sideBySide.comparison.showsBeforeImage
            x: sideBySide.comparison.beforeFit.x
            y: sideBySide.comparison.beforeFit.y
            width: sideBySide.comparison.beforeFit.width
            height: sideBySide.comparison.beforeFit.height
            canvas: sideBySide.canvas
            before: true
        }
        BusyIndicator {
            objectName: "sideBySideBeforeSpinner"
            visible: !sideBySide.comparison.showsBeforeImage
            running: visible
            anchors.centerIn: parent
            width: 22
            height: 22
            padding: 0
        }
        CanvasPill { x: 10; y: 10; text: "Before" }
    }

    Hairline {
        axis: Qt.Vertical
        x: sideBySide.comparison.hairlineX
        y: sideBySide.comparison.beforePane.y
        height: sideBySide.comparison.paneHeight
    }

    Rectangle {
        objectName: "afterPane"
        x: sideBySide.comparison.afterPane.x
        y: sideBySide.comparison.afterPane.y
        width: sideBySide.comparison.paneWidth
        height: sideBySide.comparison.paneHeight
        color: QuorvelPalette.well
        clip: true
        PreviewImageItem {
            objectName: "sideBySideAfter"
            x: sideBySide.comparison.afterFit.x
            y: sideBySide.comparison.afterFit.y
            width: sideBySide.comparison.afterFit.width
            height: sideBySide.comparison.afterFit.height
            canvas: sideBySide.canvas
        }
        // The clipping overlay stretched over the after fit; takes no mouse input.
        PreviewImageItem {
            objectName: "sideBySideClipping"
            visible: sideBySide.comparison.afterClipping
            enabled: false
            x: sideBySide.comparison.afterFit.x
            y: sideBySide.comparison.afterFit.y
            width: sideBySide.comparison.afterFit.width
            height: sideBySide.comparison.afterFit.height
            canvas: sideBySide.canvas
            clippingOverlay: true
        }
        CanvasPill { anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 10; text: "After"; accent: true }
    }
}
