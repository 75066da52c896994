import QtQuick
import Quorvel.Editor
import Quorvel.Panels

// The local-mask panel in its frame: modified and the mask count from the photo; the reset
// removes every mask and clears the selected one.
PanelSection {
    id: frame
    modified: masksLogic.modified
    badge: masksLogic.badge
    hasReset: true
    onResetRequested: masksLogic.reset()

    MasksSectionLogic {
        id: masksLogic
        model: Env.model
        activePhoto: ActivePhoto
    }

    MaskControls {
        width: parent ? parent.width : 0
        photoID: ActivePhoto.id
    }
}
