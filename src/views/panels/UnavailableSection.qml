import QtQuick
import Quorvel.Style
import Quorvel.Panels

// The frame of a tool whose controls are not built yet.
PanelSection {
    id: section
    KitLabel {
        objectName: "sectionUnavailable"
        width: parent ? parent.width : 0
        text: "not available yet"
        color: QuorvelPalette.muted
        font.pixelSize: 11
    }
}
