import QtQuick
import Quorvel.Controls
import Quorvel.Style

// The controls as a develop panel uses them: a slider and a curve editor the test binds to the
// active photo's exposure and curves, a floating-tool flag set on an outer item, and two broadcast listeners.
Item {
    id: root
    property bool toolActive: true
    property var heardFirst: null
    property var heardSecond: null

    Rectangle { anchors.fill: parent; color: QuorvelPalette.background }

    Column {
        x: 20
        y: 20
        width: 300
        spacing: 12
        EditSlider {
            objectName: "exposureSlider"
            width: parent.width
            title: "Exposure"
            from: -5
            to: 5
            format: "ev"
            reset: 0
            tracksUndo: true
        }
        EditSlider {
            objectName: "contrastSlider"
            width: parent.width
            title: "Contrast"
            from: -100
            to: 100
            value: 35
        }
        EditSlider {
            objectName: "temperatureSlider"
            width: parent.width
            title: "Temperature"
            from: 2000
            to: 12000
            value: 6500
            reset: 6500
            track: ["#5a8cff", "#ffd34d"]
        }
    }

    ToneCurveEditor {
        objectName: "curveEditor"
        x: 350
        y: 20
        width: 220
    }

    Item {
        objectName: "outer"
        FloatingTool.active: root.toolActive
        Item {
            objectName: "middle"
            Item { objectName: "inner"; property bool floating: FloatingTool.active }
            Item { objectName: "overridden"; FloatingTool.active: false; property bool floating: FloatingTool.active }
        }
    }
    Item { objectName: "docked"; property bool floating: FloatingTool.active }

    Connections {
        target: PanelsBroadcast
        function onSetAllPanelsExpanded(expanded) { root.heardFirst = expanded }
    }
    Connections {
        target: PanelsBroadcast
        function onSetAllPanelsExpanded(expanded) { root.heardSecond = expanded }
    }
}
