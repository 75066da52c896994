import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every menu of the program, its entries `QuorvelMenuItem`s. A menu built from a list sets
// `entries` and answers `chosen`: each entry is a string (its title; "" is a divider) or an
// object with `title` (or `text`) and optionally `enabled`, `destructive`, `symbol`, `checked`,
// `shortcut`, `objectName` and `kind` ("header" and "separator" are not entries). Listed entries come
// before any declared in the menu.
Menu {
    id: menu
    property var entries: []
    signal chosen(int index, var entry)
    // Counted open in its window while shown (the single-key shortcuts stand aside).
    readonly property OpenCounter openCounter: OpenCounter { open: menu.visible; item: menu.parent }
    delegate: QuorvelMenuItem {}
    background: Rectangle {
        implicitWidth: 200
        color: QuorvelPalette.raised
        border.color: QuorvelPalette.hairline
        radius: 6
    }

    Instantiator {
        model: menu.entries
        delegate: QuorvelMenuItem {
            required property var modelData
            required property int index
            readonly property bool plain: typeof modelData === "string"
            readonly property string kind: plain ? (modelData === "" ? "separator" : "entry")
                                                 : (modelData.kind !== undefined ? String(modelData.kind) : "entry")
            objectName: !plain && modelData.objectName !== undefined ? modelData.objectName : ""
            text: plain ? modelData : (modelData.title !== undefined ? modelData.title
                                       : modelData.text !== undefined ? modelData.text : "")
            divider: kind === "separator" || (kind !== "header" && text === "")
            header: kind === "header"
            enabled: !divider && !header && (plain || modelData.enabled === undefined || modelData.enabled === true)
            destructive: !plain && modelData.destructive === true
            symbol: !plain && modelData.symbol !== undefined ? modelData.symbol : ""
            marked: !plain && modelData.checked === true
            shortcut: !plain && modelData.shortcut !== undefined ? modelData.shortcut : ""
            onTriggered: menu.chosen(index, modelData)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
