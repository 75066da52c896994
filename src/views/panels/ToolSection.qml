import QtQuick
import Quorvel.Panels

// The section view of one develop tool (ToolWindows.sectionSource), for the shown photo.
Item {
    id: toolSection
    property string tool
    width: parent ? parent.width : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: parent.width
        Component.onCompleted: setSource(ToolWindows.sectionSource(toolSection.tool), {"tool": toolSection.tool})
    }
}
