import QtQuick
import Quorvel.Style
import Quorvel.Panels

// The portrait aperture: "Off" and three f-numbers; no segment lit for a stored aperture that
// matches none. The caption always shows.
PanelSection {
    id: frame
    modified: depthLogic.modified
    hasReset: true
    onResetRequested: depthLogic.reset()

    DepthSectionLogic {
        id: depthLogic
        model: Env.model
        activePhoto: ActivePhoto
    }

    Column {
        width: parent ? parent.width : 0
        spacing: 6
        SegmentedControl {
            id: aperture
            objectName: "apertureControl"
            width: parent.width
            implicitHeight: 22
            segments: depthLogic.segments
            currentIndex: depthLogic.selectedIndex
            Accessible.name: "Portrait Aperture"
            onActivated: (index) => depthLogic.pick(index)
        }
        KitLabel {
            objectName: "depthCaption"
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Softens the background around detected subjects using portrait depth when captured."
            font.pixelSize: 10
            font.weight: Font.Medium
            color: QuorvelPalette.muted
        }
    }
}
