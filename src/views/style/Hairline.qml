import QtQuick
import Quorvel.Style

// A one-pixel divider across its axis, filling the space along it.
Rectangle {
    property int axis: Qt.Horizontal
    color: QuorvelPalette.hairline
    implicitWidth: axis === Qt.Horizontal ? (parent ? parent.width : 0) : 1
    implicitHeight: axis === Qt.Horizontal ? 1 : (parent ? parent.height : 0)
    width: implicitWidth
    height: implicitHeight
}
