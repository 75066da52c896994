import QtQuick
import Quorvel.Style

// The floating capsule behind toasts and bars: translucent raised fill and a hairline edge.
Rectangle {
    radius: height / 2
    color: Qt.rgba(QuorvelPalette.raised.r, QuorvelPalette.raised.g, QuorvelPalette.raised.b, 0.86)
    border.color: QuorvelPalette.hairline
    border.width: 1
}
