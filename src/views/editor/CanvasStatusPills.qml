import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Editor

// The status pills along the top of the canvas, left to right as CanvasComparison lists them,
// and the render spinner at the right end. Lets the pointer through.
Item {
    id: row
    objectName: "canvasStatusPills"
    property CanvasComparison comparison
    enabled: false

    Row {
        objectName: "canvasPillsRow"
        readonly property bool atBottom: row.comparison ? row.comparison.pillsAtBottom : false
        anchors.left: parent.left
        anchors.leftMargin: 12
        y: atBottom ? parent.height - height - 16 : 12
        spacing: 8
        Repeater {
            model: row.comparison ? row.comparison.pills : []
            delegate: CanvasPill {
                objectName: "canvasStatusPill" + index
                text: modelData.text
                accent: modelData.accent
            }
        }
    }

    GlassCapsule {
        objectName: "canvasRenderSpinner"
        visible: row.comparison ? row.comparison.spinner : false
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        width: 14 + 14
        height: 14 + 14
        BusyIndicator {
            anchors.centerIn: parent
            width: 14
            height: 14
            padding: 0
            running: parent.visible
        }
    }
}
