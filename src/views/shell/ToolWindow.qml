import QtQuick
import QtQuick.Window
import Quorvel.Style

// One develop tool in its own floating window. The tool's panel comes into the
// `FloatingToolWindow` slot (the panels module fills it); until then the window is empty.
Window {
    id: toolWindow
    property string tool
    property alias floatingToolWindow: slot.sourceComponent
    objectName: "toolWindow-" + tool
    title: "Tool"
    flags: Qt.Tool
    color: QuorvelPalette.background
    width: 320
    height: 480
    Loader { id: slot; objectName: "FloatingToolWindow"; anchors.fill: parent }
}
