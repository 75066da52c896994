import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Library

// The secondary-click menu of one photo: 24 entries in the logic's order, titles, shown and
// enabled states as read by `openAt`; every choice goes to the logic, which reads the model
// again. Made afresh for each opening by PhotoContextMenuArea. As a kit menu it counts as
// open for the single-key shortcuts, so a key typed while it shows rates nothing.
QuorvelMenu {
    id: contextMenu
    objectName: "photoContextMenu"
    property string photoID
    readonly property PhotoContextMenuLogic logic: PhotoContextMenuLogic {
        model: Env.model
        photoID: contextMenu.photoID
    }
    function entryTitle(slot) { return logic.entries.length > slot ? logic.entries[slot].title : "" }
    // Selects what was clicked, reads the model, then shows the menu at (x, y) of `host`.
    function openAt(host, x, y) {
        logic.takeClick()
        logic.open()
        popup(host, x, y)
    }

    ContextMenuButton { objectName: "contextEdit"; logic: contextMenu.logic; slot: 0 }
    ContextMenuButton { objectName: "contextRelink"; logic: contextMenu.logic; slot: 1 }
    ContextMenuDivider {}
    QuorvelMenu {
        id: filmMenu
        objectName: "contextFilmMenu"
        title: contextMenu.entryTitle(3)
        entries: contextMenu.logic.filmEntries
        onChosen: (index, entry) => contextMenu.logic.applyFilm(entry.id)
    }
    QuorvelMenu {
        id: presetMenu
        objectName: "contextPresetMenu"
        title: contextMenu.entryTitle(4)
        entries: contextMenu.logic.presetItems
        onChosen: (index, entry) => contextMenu.logic.applyPreset(entry.id, entry.user)
    }
    ContextMenuButton { objectName: "contextAutoFilm"; logic: contextMenu.logic; slot: 5 }
    ContextMenuButton { objectName: "contextAICull"; logic: contextMenu.logic; slot: 6 }
    ContextMenuDivider {}
    ContextMenuButton { objectName: "contextCopySettings"; logic: contextMenu.logic; slot: 8 }
    ContextMenuButton { objectName: "contextPasteSettings"; logic: contextMenu.logic; slot: 9 }
    ContextMenuButton { objectName: "contextSyncSettings"; logic: contextMenu.logic; slot: 10 }
    ContextMenuButton { objectName: "contextVirtualCopy"; logic: contextMenu.logic; slot: 11 }
    ContextMenuButton { objectName: "contextResetEdits"; logic: contextMenu.logic; slot: 12 }
    ContextMenuDivider {}
    QuorvelMenu {
        id: ratingMenu
        objectName: "contextRatingMenu"
        title: contextMenu.entryTitle(14)
        entries: contextMenu.logic.ratingEntries
        onChosen: (index, entry) => contextMenu.logic.setRating(index)
    }
    QuorvelMenu {
        id: flagMenu
        objectName: "contextFlagMenu"
        title: contextMenu.entryTitle(15)
        entries: contextMenu.logic.flagEntries
        onChosen: (index, entry) => contextMenu.logic.setFlag(index)
    }
    QuorvelMenu {
        id: labelMenu
        objectName: "contextLabelMenu"
        title: contextMenu.entryTitle(16)
        entries: contextMenu.logic.labelEntries
        onChosen: (index, entry) => contextMenu.logic.setColorLabel(index)
    }
    QuorvelMenu {
        id: collectionMenu
        objectName: "contextCollectionMenu"
        title: contextMenu.entryTitle(17)
        entries: contextMenu.logic.collectionEntries
        onChosen: (index, entry) => contextMenu.logic.addToCollection(entry.id)
        ContextMenuDivider {}
        QuorvelMenuItem {
            objectName: "contextNewCollection"
            text: "New Collection\u2026"
            onTriggered: contextMenu.logic.newCollection()
        }
    }
    ContextMenuButton { objectName: "contextRemoveFromCollection"; logic: contextMenu.logic; slot: 18 }
    ContextMenuDivider {}
    ContextMenuButton { objectName: "contextFilmCardLink"; logic: contextMenu.logic; slot: 20 }
    ContextMenuButton { objectName: "contextExport"; logic: contextMenu.logic; slot: 21 }
    ContextMenuButton { objectName: "contextShowOriginal"; logic: contextMenu.logic; slot: 22 }
    ContextMenuButton { objectName: "contextRemoveFromLibrary"; logic: contextMenu.logic; slot: 23 }
}
