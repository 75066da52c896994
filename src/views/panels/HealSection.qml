import QtQuick
import Quorvel.Editor
import Quorvel.Panels

// The heal panel in its frame: modified and the spot count from the photo; the reset removes
// every spot.
PanelSection {
    id: frame
    modified: healLogic.modified
    badge: healLogic.badge
    hasReset: true
    onResetRequested: healLogic.reset()

    HealSectionLogic {
        id: healLogic
        model: Env.model
        activePhoto: ActivePhoto
    }

    HealControls {
        width: parent ? parent.width : 0
        photoID: ActivePhoto.id
    }
}
