import QtQuick
import QtQuick.Window
import Quorvel.Style
import Quorvel.Shell

// One develop tool in its own floating window. The tool's panel comes into the
// `FloatingToolWindow` slot (the panels module fills it; it titles and sizes the window);
// until then the window is empty.
Window {
    id: toolWindow
    property string tool
    objectName: "toolWindow-" + tool
    title: "Tool"
    flags: Qt.Tool
    color: QuorvelPalette.background
    width: 320
    height: 480
    Loader {
        id: slot
        objectName: "FloatingToolWindow"
        anchors.fill: parent
        Component.onCompleted: {
            const source = ViewSlots.source("FloatingToolWindow")
            if (source.toString() !== "") setSource(source, {"tool": toolWindow.tool})
        }
    }
}
