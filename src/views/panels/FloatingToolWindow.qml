import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The content of a floating tool window: the tool's section for the shown photo, always
// expanded, or "Select a photo" without one. FloatingToolLogic sizes and titles the window
// and keeps the tool in the model's `undocked` while the window is shown.
Rectangle {
    id: content
    objectName: "floatingToolWindow"
    property string tool
    color: QuorvelPalette.panel
    FloatingTool.active: true

    FloatingToolLogic {
        id: logic
        tool: content.tool
        model: Env.model
        window: content.Window.window
    }

    KitLabel {
        objectName: "floatingEmpty"
        visible: !ActivePhoto.present
        x: 14
        y: 6
        width: parent.width - 28
        height: Math.max(80, implicitHeight)
        text: "Select a photo"
        font.family: "serif"
        font.pixelSize: 16
        font.italic: true
        color: QuorvelPalette.muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Flickable {
        id: flick
        objectName: "floatingScroller"
        visible: ActivePhoto.present
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: section.implicitHeight + 12
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Loader {
            id: section
            x: 14
            y: 6
            width: flick.width - 28
            active: ActivePhoto.present
            sourceComponent: ToolSection { tool: content.tool }
        }
    }
}
