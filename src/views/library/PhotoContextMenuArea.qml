import QtQuick
import Quorvel.Style
import Quorvel.Library

// Attaches the photo context menu to its host: fill the host with it and give it the photo.
// A secondary click anywhere on it, or the context-menu key while the host shows the active
// photo, opens a menu made afresh for `photoID`; the menu goes when it closes, or with the
// host.
//
//   PhotoContextMenuArea { anchors.fill: parent; photoID: cell.photoID }
Item {
    id: area
    objectName: "photoContextMenuArea"
    property string photoID
    // The menu while it is open.
    property PhotoContextMenu menu: null

    function openMenu(x, y) {
        if (area.photoID === "") return
        if (area.menu) area.menu.close()
        const made = menuComponent.createObject(area, {photoID: area.photoID})
        area.menu = made
        made.openAt(area, x, y)
    }

    Component {
        id: menuComponent
        PhotoContextMenu {
            id: made
            onClosed: {
                if (area.menu === made) area.menu = null
                made.destroy()
            }
        }
    }

    TapHandler {
        id: secondary
        acceptedButtons: Qt.RightButton
        onTapped: area.openMenu(secondary.point.position.x, secondary.point.position.y)
    }
    // The context-menu key: only the host of the active photo listens.
    Loader {
        active: area.visible && area.photoID !== "" && Env.model !== null && Env.model.activeID === area.photoID
        sourceComponent: Item {
            Shortcut {
                sequence: "Menu"
                onActivated: area.openMenu(area.width / 2, area.height / 2)
            }
        }
    }
}
