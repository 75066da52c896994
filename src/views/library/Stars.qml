import QtQuick
import Quorvel.Style

// A read-only row of five stars: filled amber up to the rating, hairline outlines beyond.
Row {
    id: stars
    property int rating: 0
    property real size: 9
    spacing: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: stars.rating + " stars"

    Repeater {
        model: 5
        delegate: Symbol {
            required property int index
            objectName: "star" + (index + 1)
            readonly property bool filled: index + 1 <= stars.rating
            anchors.verticalCenter: parent.verticalCenter
            name: filled ? "star.fill" : "star"
            size: stars.size
            color: filled ? QuorvelPalette.amber : QuorvelPalette.hairline
        }
    }
}
