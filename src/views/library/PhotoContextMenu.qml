import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Library

// The secondary-click menu of one photo: 24 entries in the logic's order, titles, shown and
// enabled states as read by `openAt`; every choice goes to the logic, which reads the model
// again. Made afresh for each opening by PhotoContextMenuArea. As a kit menu it counts as
// open for the single-key shortcuts, so a key typed while it shows rates nothing.
QuorvelMenu {
    id: menu
    objectName: "photoContextMenu"
    property string photoID
    readonly property PhotoContextMenuLogic logic: PhotoContextMenuLogic {
        model: Env.model
        photoID: menu.photoID
    }
    function title(slot) { return logic.entries.length > slot ? logic.entries[slot].title : "" }
    // Reads the model, then shows the menu at (x, y) of `host`.
    function openAt(host, x, y) {
        logic.open()
        popup(host, x, y)
    }

    ContextMenuButton { objectName: "contextEdit"; logic: menu.logic; slot: 0 }
    ContextMenuButton { objectName: "contextRelink"; logic: menu.logic; slot: 1 }
    ContextMenuDivider {}
    QuorvelMenu {
        id: filmMenu
        objectName: "contextFilmMenu"
        title: menu.title(3)
        Instantiator {
            model: menu.logic.filmEntries
            delegate: KitMenuItem {
                required property var modelData
                text: modelData.title
                onTriggered: menu.logic.applyFilm(modelData.id)
            }
            onObjectAdded: (index, object) => filmMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => filmMenu.removeItem(object)
        }
    }
    QuorvelMenu {
        id: presetMenu
        objectName: "contextPresetMenu"
        title: menu.title(4)
        Instantiator {
            model: menu.logic.presetItems
            delegate: PresetMenuRow {
                required property var modelData
                row: modelData
                onTriggered: menu.logic.applyPreset(modelData.id, modelData.user)
            }
            onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => presetMenu.removeItem(object)
        }
    }
    ContextMenuButton { objectName: "contextAutoFilm"; logic: menu.logic; slot: 5 }
    ContextMenuButton { objectName: "contextAICull"; logic: menu.logic; slot: 6 }
    ContextMenuDivider {}
    ContextMenuButton { objectName: "contextCopySettings"; logic: menu.logic; slot: 8 }
    ContextMenuButton { objectName: "contextPasteSettings"; logic: menu.logic; slot: 9 }
    ContextMenuButton { objectName: "contextSyncSettings"; logic: menu.logic; slot: 10 }
    ContextMenuButton { objectName: "contextVirtualCopy"; logic: menu.logic; slot: 11 }
    ContextMenuButton { objectName: "contextResetEdits"; logic: menu.logic; slot: 12 }
    ContextMenuDivider {}
    QuorvelMenu {
        id: ratingMenu
        objectName: "contextRatingMenu"
        title: menu.title(14)
        Instantiator {
            model: menu.logic.ratingEntries
            delegate: KitMenuItem {
                required property string modelData
                required property int index
                text: modelData
                onTriggered: menu.logic.setRating(index)
            }
            onObjectAdded: (index, object) => ratingMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => ratingMenu.removeItem(object)
        }
    }
    QuorvelMenu {
        id: flagMenu
        objectName: "contextFlagMenu"
        title: menu.title(15)
        Instantiator {
            model: menu.logic.flagEntries
            delegate: KitMenuItem {
                required property string modelData
                required property int index
                text: modelData
                onTriggered: menu.logic.setFlag(index)
            }
            onObjectAdded: (index, object) => flagMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => flagMenu.removeItem(object)
        }
    }
    QuorvelMenu {
        id: labelMenu
        objectName: "contextLabelMenu"
        title: menu.title(16)
        Instantiator {
            model: menu.logic.labelEntries
            delegate: KitMenuItem {
                required property string modelData
                required property int index
                text: modelData
                onTriggered: menu.logic.setColorLabel(index)
            }
            onObjectAdded: (index, object) => labelMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => labelMenu.removeItem(object)
        }
    }
    QuorvelMenu {
        id: collectionMenu
        objectName: "contextCollectionMenu"
        title: menu.title(17)
        Instantiator {
            model: menu.logic.collectionEntries
            delegate: KitMenuItem {
                required property var modelData
                text: modelData.title
                onTriggered: menu.logic.addToCollection(modelData.id)
            }
            onObjectAdded: (index, object) => collectionMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => collectionMenu.removeItem(object)
        }
        ContextMenuDivider {}
        KitMenuItem {
            objectName: "contextNewCollection"
            text: "New Collection\u2026"
            onTriggered: menu.logic.newCollection()
        }
    }
    ContextMenuButton { objectName: "contextRemoveFromCollection"; logic: menu.logic; slot: 18 }
    ContextMenuDivider {}
    ContextMenuButton { objectName: "contextFilmCardLink"; logic: menu.logic; slot: 20 }
    ContextMenuButton { objectName: "contextExport"; logic: menu.logic; slot: 21 }
    ContextMenuButton { objectName: "contextShowOriginal"; logic: menu.logic; slot: 22 }
    ContextMenuButton { objectName: "contextRemoveFromLibrary"; logic: menu.logic; slot: 23 }
}
