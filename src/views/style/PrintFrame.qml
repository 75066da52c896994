import QtQuick
import Quorvel.Style

// A picture on bright paper with a soft drop shadow (black 0.45, radius 5, 3 pixels down).
// The picture goes in as the frame's child; `border` pads it on every edge.
Item {
    id: frame
    property real border: 10
    default property alias picture: holder.data
    implicitWidth: holder.childrenRect.width + 2 * border
    implicitHeight: holder.childrenRect.height + 2 * border

    BorderImage {
        x: -12
        y: -12 + 3
        width: frame.width + 24
        height: frame.height + 24
        source: "image://printshadow/patch"
        border { left: 24; top: 24; right: 24; bottom: 24 }
        horizontalTileMode: BorderImage.Stretch
        verticalTileMode: BorderImage.Stretch
    }
    Rectangle { anchors.fill: parent; color: QuorvelPalette.paperBright }
    Item { id: holder; anchors.fill: parent; anchors.margins: frame.border }
}
