import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Shell

// The main window's toolbar, one row across the top: import and the workspace picker at the
// leading end, the photo being edited in the centre, and at the trailing end the activity
// spinner, the library's search field, AI Cull and Sync (or the editor's Auto Film and
// settings menu), Export and the inspector switch. Every text and state is the toolbar state's.
ToolBar {
    id: toolbar
    objectName: "toolbar"
    readonly property var model: Env.model
    readonly property MainToolbarState toolbarState: MainToolbarState { objectName: "toolbarState"; model: Env.model }
    readonly property var t: toolbarState.texts
    property bool editWorkspace: false
    implicitHeight: 46
    background: Rectangle { color: QuorvelPalette.raised; Hairline { anchors.bottom: parent.bottom } }

    RowLayout {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        ToolbarButton {
            objectName: "importButton"
            title: "Import"
            symbol: "square.and.arrow.down"
            iconOnly: toolbar.t.importIconOnly
            bordered: !toolbar.t.importIconOnly
            help: toolbar.t.importHelp
            onClicked: toolbar.toolbarState.trigger("importPhotos")
        }
        SegmentedControl {
            objectName: "workspacePicker"
            Layout.preferredWidth: 136
            segments: ["Library", "Edit"]
            currentIndex: toolbar.editWorkspace ? 1 : 0
            Accessible.name: "Workspace"
            QuorvelToolTip {
                text: toolbar.t.workspaceHelp
                visible: pickerHover.hovered
                delay: 600
            }
            HoverHandler { id: pickerHover }
            onActivated: (index) => toolbar.toolbarState.trigger("workspace", index)
        }
    }

    Row {
        objectName: "photoTitle"
        visible: toolbar.t.photoTitleShown
        anchors.centerIn: parent
        spacing: 6
        width: Math.min(implicitWidth, 460)
        clip: true
        KitLabel {
            objectName: "photoFilename"
            text: toolbar.t.photoFilename
            width: Math.min(implicitWidth, 460)
            elide: Text.ElideMiddle
            font.family: "monospace"
            font.pixelSize: 11
        }
        KitLabel {
            objectName: "photoSeparator"
            visible: toolbar.t.photoSummary !== ""
            text: "·"
            color: QuorvelPalette.muted
            font.family: "monospace"
            font.pixelSize: 11
        }
        KitLabel {
            objectName: "photoSummary"
            visible: toolbar.t.photoSummary !== ""
            text: toolbar.t.photoSummary
            color: QuorvelPalette.muted
            font.family: "monospace"
            font.pixelSize: 11
        }
        KitLabel {
            objectName: "photoCopyName"
            visible: toolbar.t.photoCopyName !== ""
            text: toolbar.t.photoCopyName
            color: QuorvelPalette.amber
            font.family: "monospace"
            font.pixelSize: 11
        }
    }

    RowLayout {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        BusyIndicator {
            objectName: "activitySpinner"
            visible: toolbar.t.spinnerShown
            running: visible
            implicitWidth: 18
            implicitHeight: 18
            QuorvelToolTip {
                text: toolbar.t.spinnerHelp
                visible: spinnerHover.hovered
            }
            HoverHandler { id: spinnerHover }
        }
        Loader {
            // Only in the library; a fresh field shows the model's text again.
            active: !toolbar.editWorkspace
            visible: active
            Layout.preferredWidth: 260
            sourceComponent: TextField {
                id: search
                objectName: "searchField"
                placeholderText: "Search film, camera, lens, keyword"
                text: toolbar.model ? toolbar.model.filterText : ""
                onTextEdited: toolbar.model.filterText = text
                font.family: "Inter"
                font.pixelSize: 13
                color: QuorvelPalette.paper
                placeholderTextColor: QuorvelPalette.muted
                selectByMouse: true
                background: Rectangle {
                    color: QuorvelPalette.control
                    border.color: search.activeFocus ? QuorvelPalette.amber : QuorvelPalette.hairline
                    radius: 5
                }
            }
        }
        ToolbarButton {
            objectName: "aiCullButton"
            visible: !toolbar.editWorkspace
            title: toolbar.t.aiCullTitle
            symbol: "sparkles"
            enabled: toolbar.t.aiCullEnabled
            help: toolbar.t.aiCullHelp
            onClicked: toolbar.toolbarState.trigger("aiCull")
        }
        ToolbarButton {
            objectName: "syncButton"
            visible: !toolbar.editWorkspace
            title: "Sync"
            symbol: "arrow.triangle.2.circlepath"
            enabled: toolbar.t.syncEnabled
            help: toolbar.t.syncHelp
            onClicked: toolbar.toolbarState.trigger("syncSettings")
        }
        ToolbarButton {
            objectName: "autoFilmButton"
            visible: toolbar.editWorkspace
            title: "Auto Film"
            symbol: "wand.and.stars"
            enabled: toolbar.t.autoFilmEnabled
            help: toolbar.t.autoFilmHelp
            onClicked: toolbar.toolbarState.trigger("autoFilm")
        }
        ToolbarButton {
            id: settingsButton
            objectName: "settingsMenuButton"
            visible: toolbar.editWorkspace
            title: "Settings"
            symbol: "ellipsis.circle"
            help: toolbar.t.settingsHelp
            onClicked: settingsMenu.popup(settingsButton, 0, settingsButton.height)
            QuorvelMenu {
                id: settingsMenu
                objectName: "toolbarSettingsMenu"
                Action { text: "Copy Settings…"; enabled: toolbar.t.copySettingsEnabled; onTriggered: toolbar.toolbarState.trigger("copySettings") }
                Action { text: "Paste Settings"; enabled: toolbar.t.pasteSettingsEnabled; onTriggered: toolbar.toolbarState.trigger("pasteSettings") }
                Action { text: "Sync Settings…"; enabled: toolbar.t.syncSettingsEnabled; onTriggered: toolbar.toolbarState.trigger("syncSettings") }
                MenuSeparator {}
                Action { text: "Create Snapshot"; enabled: toolbar.t.snapshotEnabled; onTriggered: toolbar.toolbarState.trigger("snapshot") }
                Action { text: "Create Virtual Copy"; enabled: toolbar.t.virtualCopyEnabled; onTriggered: toolbar.toolbarState.trigger("virtualCopy") }
                Action { text: "Copy Film Card Link"; enabled: toolbar.t.filmLinkEnabled; onTriggered: toolbar.toolbarState.trigger("filmLink") }
                MenuSeparator {}
                Action { text: "Reset Edits"; enabled: toolbar.t.resetEditsEnabled; onTriggered: toolbar.toolbarState.trigger("resetEdits") }
            }
        }
        ToolbarButton {
            objectName: "exportButton"
            title: toolbar.t.exportTitle
            symbol: "square.and.arrow.up"
            enabled: toolbar.t.exportEnabled
            help: toolbar.t.exportHelp
            onClicked: toolbar.toolbarState.trigger("export")
        }
        ToolbarButton {
            objectName: "inspectorButton"
            title: toolbar.t.inspectorLabel
            symbol: "sidebar.right"
            iconOnly: true
            tint: toolbar.model && toolbar.model.showInspector ? QuorvelPalette.amber : QuorvelPalette.paper
            help: toolbar.t.inspectorHelp
            onClicked: toolbar.toolbarState.trigger("inspector")
        }
    }
}
