import QtQuick
import Quorvel.Style

// A section heading: symbol and title, 12 px semibold in the paper colour.
SymbolLabel {
    pixelSize: 12
    fontWeight: Font.DemiBold
    color: QuorvelPalette.paper
}
