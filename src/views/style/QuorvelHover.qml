import QtQuick
import Quorvel.Style

// The hover highlight: a faint paper wash over its parent while the pointer is on it, and the
// given cursor (a Qt.CursorShape; -1 leaves it alone). Clicks pass through.
Item {
    id: hover
    property real cornerRadius: 6
    property int cursor: Qt.PointingHandCursor
    readonly property bool isHovered: tracker.hovered
    anchors.fill: parent

    HoverCursor { id: tracker; cursorShape: hover.cursor; hovered: handler.hovered }
    HoverHandler { id: handler }
    Rectangle {
        anchors.fill: parent
        radius: hover.cornerRadius
        color: QuorvelPalette.paper
        opacity: tracker.hovered ? 0.055 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
