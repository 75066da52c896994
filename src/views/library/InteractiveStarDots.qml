import QtQuick
import Quorvel.Style
import Quorvel.Library

// The five rating dots: a star up to the rating, a faint dot beyond it. Each dot rates; the
// current rating's dot clears it. Every dot keeps its width, so the row never shifts as the
// rating changes. It keeps no state: `rate` reports the new rating.
Row {
    id: dots
    objectName: "starDots"
    property int rating: 0
    // Each dot's objectName is this followed by its number.
    property string dotName: "dot"
    signal rate(int newRating)
    spacing: 2

    Repeater {
        model: 5
        delegate: Item {
            id: dot
            required property int index
            readonly property int n: index + 1
            readonly property bool star: dots.rating >= n
            objectName: dots.dotName + n
            width: 11
            height: 14
            Accessible.role: Accessible.Button
            Accessible.name: StarDots.accessibleName(n)
            Accessible.onPressAction: dots.rate(StarDots.newRating(dots.rating, dot.n))

            Symbol {
                anchors.centerIn: parent
                name: dot.star ? "star.fill" : "circle.fill"
                size: dot.star ? 9 : 4.5
                color: dot.star ? QuorvelPalette.amber : QuorvelPalette.muted
                opacity: dot.star ? 1 : 0.45
            }
            // Takes the press for itself, so the cell under it does not also take the click.
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
                onTapped: dots.rate(StarDots.newRating(dots.rating, dot.n))
            }
        }
    }
}
