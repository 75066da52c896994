import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Shell
import Quorvel.Sidebar

// The library sidebar: one list of the rows SidebarModel builds, one delegate per row kind.
// Every title, badge, highlight and enabled state comes from the model; clicks, drops and
// menu choices go back to it. The list takes no keyboard focus (the single keys own the
// arrows); only the inline name field and the alert take typing.
Item {
    id: view
    objectName: "sidebarView"
    readonly property SidebarModel sidebar: SidebarModel { objectName: "sidebarModel"; model: Env.model }

    Rectangle { anchors.fill: parent; color: QuorvelPalette.background }

    ListView {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        anchors.margins: 8
        model: view.sidebar
        clip: true
        focus: false
        activeFocusOnTab: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        add: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160; easing.type: Easing.OutQuad } }

        delegate: Item {
            id: row
            required property int index
            required property string kind
            required property string key
            required property string title
            required property string symbol
            required property string badge
            required property bool selected
            required property bool available
            required property string help
            required property bool marked
            required property string action
            required property string actionHelp
            required property string actionName
            required property string target
            objectName: "row:" + key
            width: ListView.view.width
            height: loader.item ? loader.item.implicitHeight : 0

            Loader {
                id: loader
                width: parent.width
                sourceComponent: {
                    switch (row.kind) {
                    case "header": return headerRow
                    case "toCull": return toCullRow
                    case "rollsToggle": return toggleRow
                    case "placeholder": return placeholderRow
                    case "renameField": return renameRow
                    case "folder": return folderRow
                    case "device": return deviceRow
                    case "card": return cardRow
                    case "hint": return hintRow
                    default: return sourceRow
                    }
                }
            }

            Component {
                id: headerRow
                RowLayout {
                    implicitHeight: 28
                    KitLabel {
                        text: row.title
                        color: QuorvelPalette.muted
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        Layout.leftMargin: 4
                        Layout.topMargin: 6
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "plus:" + row.key
                        visible: row.action !== ""
                        focusPolicy: Qt.NoFocus
                        implicitWidth: 22
                        implicitHeight: 22
                        Layout.topMargin: 6
                        contentItem: Symbol { name: "plus"; size: 14; color: QuorvelPalette.muted; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                        background: QuorvelHover { cornerRadius: 5 }
                        QuorvelToolTip { visible: parent.hovered; text: row.actionHelp }
                        Accessible.name: row.actionName
                        onClicked: view.sidebar.runAction(row.index)
                    }
                }
            }

            // The common source row: symbol, title, a trailing count; the amber selection.
            Component {
                id: sourceRow
                Item {
                    id: source
                    implicitHeight: 28
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: QuorvelPalette.amber
                        opacity: row.selected ? 0.22 : 0
                    }
                    QuorvelHover { cornerRadius: 6 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 6
                        Symbol { name: row.symbol; size: 15; color: row.selected ? QuorvelPalette.amber : QuorvelPalette.muted }
                        KitLabel {
                            objectName: "title:" + row.key
                            text: row.title
                            color: QuorvelPalette.paper
                            Layout.fillWidth: true
                        }
                        KitLabel {
                            objectName: "badge:" + row.key
                            visible: row.badge !== ""
                            text: row.badge
                            color: QuorvelPalette.muted
                            font.pixelSize: 11
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.LeftButton
                        onTapped: view.sidebar.choose(row.index)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: menu.openFor(row.index, source)
                    }
                    HoverHandler { id: hover }
                    QuorvelToolTip { objectName: "tip:" + row.key; visible: row.help !== "" && hover.hovered; text: row.help }
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.title
                    Accessible.selected: row.selected
                    // Collection rows take photos dragged out of the library.
                    DropArea {
                        objectName: "drop:" + row.key
                        anchors.fill: parent
                        enabled: row.kind === "collection"
                        keys: ["text/plain"]
                        onDropped: (drop) => {
                            if (view.sidebar.dropPhotos([drop.text], row.target)) drop.accept(Qt.CopyAction)
                            else drop.accepted = false
                        }
                    }
                }
            }

            Component {
                id: toCullRow
                Item {
                    implicitHeight: 28
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: QuorvelPalette.amber
                        opacity: row.selected ? 0.16 : 0
                    }
                    QuorvelHover { cornerRadius: 6 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 8
                        Symbol { name: row.symbol; size: 15; color: row.selected ? QuorvelPalette.amber : QuorvelPalette.muted }
                        KitLabel { text: row.title; color: row.selected ? QuorvelPalette.amber : QuorvelPalette.paper; Layout.fillWidth: true }
                        KitLabel {
                            objectName: "badge:" + row.key
                            text: row.badge
                            color: row.selected ? QuorvelPalette.amber : QuorvelPalette.muted
                            font.pixelSize: 11
                        }
                    }
                    TapHandler { onTapped: view.sidebar.choose(row.index) }
                    Accessible.role: Accessible.Button
                    Accessible.name: row.title
                    Accessible.selected: row.selected
                }
            }

            Component {
                id: toggleRow
                Item {
                    implicitHeight: 24
                    QuorvelHover { cornerRadius: 5 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        spacing: 6
                        Symbol { name: row.symbol; size: 12; color: QuorvelPalette.amber }
                        KitLabel { text: row.title; color: QuorvelPalette.amber; font.pixelSize: 11; font.weight: Font.Medium; Layout.fillWidth: true }
                    }
                    TapHandler { onTapped: view.sidebar.choose(row.index) }
                    Accessible.role: Accessible.Button
                    Accessible.name: row.title
                }
            }

            Component {
                id: placeholderRow
                KitLabel {
                    leftPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    text: row.title
                    color: QuorvelPalette.muted
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                }
            }

            // A collection in rename mode: the name field, selected, so typing replaces it.
            Component {
                id: renameRow
                Item {
                    implicitHeight: 30
                    TextField {
                        id: field
                        objectName: "renameField"
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        placeholderText: "Name"
                        text: view.sidebar.newName
                        onTextEdited: view.sidebar.newName = text
                        onAccepted: view.sidebar.commitRename(row.target)
                        font.family: "Inter"
                        font.pixelSize: 13
                        color: QuorvelPalette.paper
                        placeholderTextColor: QuorvelPalette.muted
                        selectByMouse: true
                        background: Rectangle { color: QuorvelPalette.control; border.color: QuorvelPalette.amber; radius: 5 }
                        Component.onCompleted: { forceActiveFocus(); selectAll() }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: menu.openFor(row.index, field)
                    }
                    DropArea {
                        anchors.fill: parent
                        keys: ["text/plain"]
                        onDropped: (drop) => {
                            if (view.sidebar.dropPhotos([drop.text], row.target)) drop.accept(Qt.CopyAction)
                            else drop.accepted = false
                        }
                    }
                }
            }

            Component {
                id: folderRow
                Item {
                    id: folder
                    implicitHeight: 28
                    Rectangle { anchors.fill: parent; radius: 6; color: QuorvelPalette.amber; opacity: row.selected ? 0.22 : 0 }
                    QuorvelHover { cornerRadius: 6 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 6
                        Symbol { name: "folder"; size: 15; color: row.selected ? QuorvelPalette.amber : QuorvelPalette.muted }
                        KitLabel {
                            objectName: "title:" + row.key
                            text: row.title
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }
                        Symbol {
                            name: "exclamationmark.triangle.fill"
                            objectName: ["mark", row.key].join(":")
                            visible: row.marked
                            size: 11
                            color: QuorvelPalette.amber
                            Layout.leftMargin: 4
                            HoverHandler { id: markHover }
                            QuorvelToolTip { visible: markHover.hovered; text: "Some originals in this folder are offline or moved" }
                        }
                    }
                    HoverHandler { id: folderHover }
                    QuorvelToolTip { visible: folderHover.hovered && !markHover.hovered; text: row.help }
                    TapHandler { onTapped: view.sidebar.choose(row.index) }
                    TapHandler { acceptedButtons: Qt.RightButton; onTapped: menu.openFor(row.index, folder) }
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.title
                    Accessible.selected: row.selected
                }
            }

            // A device button: the handoff, the link, a camera or the open panel.
            Component {
                id: deviceRow
                Item {
                    implicitHeight: 28
                    opacity: row.available ? 1 : 0.45
                    QuorvelHover { cornerRadius: 6; cursor: row.available ? Qt.PointingHandCursor : -1 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 6
                        Symbol { name: row.symbol; objectName: ["symbol", row.key].join(":"); size: 15; color: QuorvelPalette.muted }
                        KitLabel { objectName: "title:" + row.key; text: row.title; Layout.fillWidth: true }
                        Rectangle {
                            objectName: "badge:" + row.key
                            visible: row.badge !== ""
                            implicitWidth: count.implicitWidth + 12
                            implicitHeight: count.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.15)
                            KitLabel {
                                id: count
                                anchors.centerIn: parent
                                text: row.badge
                                color: QuorvelPalette.amber
                                font.pixelSize: 10
                            }
                        }
                    }
                    HoverHandler { id: deviceHover }
                    QuorvelToolTip { visible: row.help !== "" && deviceHover.hovered; text: row.help }
                    TapHandler { enabled: row.available; onTapped: view.sidebar.choose(row.index) }
                    Accessible.role: Accessible.Button
                    Accessible.name: row.title
                    Accessible.description: row.help
                }
            }

            Component {
                id: cardRow
                Item {
                    implicitHeight: 28
                    RowLayout {
                        anchors.fill: parent
                        spacing: 6
                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            QuorvelHover { cornerRadius: 6 }
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                spacing: 6
                                Rectangle { implicitWidth: 6; implicitHeight: 6; radius: 3; color: QuorvelPalette.amber }
                                Symbol { name: row.symbol; size: 15; color: QuorvelPalette.muted }
                                KitLabel { objectName: "title:" + row.key; text: row.title; Layout.fillWidth: true }
                            }
                            HoverHandler { id: cardHover }
                            QuorvelToolTip { visible: cardHover.hovered; text: row.help }
                            TapHandler { onTapped: view.sidebar.choose(row.index) }
                            Accessible.role: Accessible.Button
                            Accessible.name: row.title
                        }
                        ToolButton {
                            objectName: "eject:" + row.key
                            visible: row.action === "eject"
                            focusPolicy: Qt.NoFocus
                            implicitWidth: 22
                            implicitHeight: 22
                            contentItem: Symbol { name: "eject"; size: 11; color: QuorvelPalette.muted; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                            background: QuorvelHover { cornerRadius: 5 }
                            QuorvelToolTip { visible: parent.hovered; text: row.actionHelp }
                            Accessible.name: row.actionName
                            onClicked: view.sidebar.runAction(row.index)
                        }
                    }
                }
            }

            Component {
                id: hintRow
                KitLabel {
                    leftPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    text: row.title
                    color: QuorvelPalette.muted
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // The context menu of the row it was opened for, built from the model when it opens
    // (whether "Add Selected Photos" is enabled is decided then).
    QuorvelMenu {
        id: menu
        objectName: "sidebarMenu"
        property int row: -1
        property var actions: []
        function openFor(index, item) {
            while (menu.count > 0) menu.removeItem(menu.itemAt(0))
            for (const action of menu.actions) action.destroy()
            menu.actions = []
            const entries = view.sidebar.menuEntries(index)
            if (entries.length === 0) return
            menu.row = index
            const made = []
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].dividerBefore) menu.addItem(divider.createObject(menu))
                const action = entryAction.createObject(menu, { entry: i, text: entries[i].title, enabled: entries[i].enabled })
                made.push(action)
                menu.addAction(action)
            }
            menu.actions = made
            menu.parent = item
            menu.popup()
        }
    }
    Component { id: divider; MenuSeparator {} }
    Component {
        id: entryAction
        Action {
            property int entry: -1
            onTriggered: view.sidebar.runMenuEntry(menu.row, entry)
        }
    }

    Connections {
        target: view.sidebar
        function onRevealFolderRequested(path) { DesktopServices.revealFiles([path]) }
        function onStateChanged() {
            if (view.sidebar.showingNewSmartCollection && !alert.visible) alert.open()
        }
    }

    AlertDialog {
        id: alert
        objectName: "newSmartCollectionAlert"
        parent: view.Window.contentItem
        message: "New Smart Collection"
        informative: "Saves the current search and filter rules as a live Smart Collection."
        showsTextField: true
        placeholderText: "Collection name"
        fieldText: view.sidebar.smartCollectionName
        onFieldTextChanged: view.sidebar.smartCollectionName = fieldText
        buttons: ["Save", "Cancel"]
        onChosen: (index) => {
            if (index === 0) view.sidebar.saveSmartCollection()
            else view.sidebar.cancelNewSmartCollection()
        }
    }
}
