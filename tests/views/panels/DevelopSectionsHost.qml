import QtQuick
import Quorvel.Style
import Quorvel.Panels

// The Curve, Effects and Detail sections stacked as the inspector stacks them.
Rectangle {
    color: QuorvelPalette.panel
    Column {
        x: 8
        width: parent.width - 16
        ToolSection { tool: "curve" }
        ToolSection { tool: "effects" }
        ToolSection { tool: "detail" }
    }
}
