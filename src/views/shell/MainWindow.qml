import QtQml
import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Shell

// The main window. Closing it or Quit (Ctrl+Q) asks the application to quit (the quit check), so the
// window itself never closes on its own. Its content is the root view.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Quorvel"
    width: 1440
    height: 900
    minimumWidth: 1024
    minimumHeight: 680
    color: QuorvelPalette.background
    palette.window: QuorvelPalette.background
    palette.base: QuorvelPalette.panel
    palette.button: QuorvelPalette.control
    palette.buttonText: QuorvelPalette.paper
    palette.windowText: QuorvelPalette.paper
    palette.text: QuorvelPalette.paper
    palette.highlight: QuorvelPalette.amber
    palette.highlightedText: QuorvelPalette.background
    font.family: "Inter"
    font.pixelSize: 13

    signal quitRequested()
    signal settingsRequested()

    readonly property AppCommands commands: AppCommands {
        objectName: "appCommands"
        model: Env.model
        rootState: rootView.view
        onSettingsRequested: window.settingsRequested()
        onQuitRequested: window.quitRequested()
    }

    onClosing: (close) => {
        close.accepted = false
        window.quitRequested()
    }

    // The one menu bar. Its items hold no keys: the shortcuts below act from every window of
    // the program, as the menu bar would, and go through the same commands.
    menuBar: MenuBar {
        objectName: "menuBar"
        background: Rectangle { color: QuorvelPalette.raised }
        delegate: MenuBarItem {
            id: barItem
            contentItem: KitLabel { text: barItem.text }
            background: Rectangle { color: barItem.highlighted ? QuorvelPalette.control : "transparent" }
        }
        CommandMenu {
            title: "File"
            commands: window.commands
            CommandAction { commands: window.commands; command: "importPhotos" }
            CommandAction { commands: window.commands; command: "export" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "newCollection" }
            CommandAction { commands: window.commands; command: "virtualCopy" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "settings" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "quit" }
        }
        CommandMenu {
            title: "Edit"
            commands: window.commands
            CommandAction { commands: window.commands; command: "undo" }
            CommandAction { commands: window.commands; command: "redo" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "cut" }
            CommandAction { commands: window.commands; command: "copy" }
            CommandAction { commands: window.commands; command: "paste" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "copySettings" }
            CommandAction { commands: window.commands; command: "pasteSettings" }
            CommandAction { commands: window.commands; command: "syncSettings" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "selectAll" }
            CommandAction { commands: window.commands; command: "selectNone" }
        }
        CommandMenu {
            title: "View"
            commands: window.commands
            CommandAction { commands: window.commands; command: "sidebar" }
            CommandAction { commands: window.commands; command: "inspector" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "grid" }
            CommandAction { commands: window.commands; command: "loupe" }
            CommandAction { commands: window.commands; command: "compare" }
            CommandAction { commands: window.commands; command: "survey" }
            CommandAction { commands: window.commands; command: "edit" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "zoomFit" }
            CommandAction { commands: window.commands; command: "zoom100" }
            CommandAction { commands: window.commands; command: "zoomIn" }
            CommandAction { commands: window.commands; command: "zoomOut" }
            CommandAction { commands: window.commands; command: "beforeAfter" }
            CommandAction { commands: window.commands; command: "clipping" }
        }
        CommandMenu {
            title: "Photo"
            commands: window.commands
            CommandMenu {
                title: "Rating"
                commands: window.commands
                command: "rating"
                CommandAction { commands: window.commands; command: "rating0" }
                CommandAction { commands: window.commands; command: "rating1" }
                CommandAction { commands: window.commands; command: "rating2" }
                CommandAction { commands: window.commands; command: "rating3" }
                CommandAction { commands: window.commands; command: "rating4" }
                CommandAction { commands: window.commands; command: "rating5" }
            }
            CommandMenu {
                title: "Flag"
                commands: window.commands
                command: "flag"
                CommandAction { commands: window.commands; command: "pick" }
                CommandAction { commands: window.commands; command: "reject" }
                CommandAction { commands: window.commands; command: "unflag" }
            }
            CommandMenu {
                title: "Color Label"
                commands: window.commands
                command: "colorLabel"
                CommandAction { commands: window.commands; command: "labelNone" }
                MenuSeparator {}
                CommandAction { commands: window.commands; command: "labelRed" }
                CommandAction { commands: window.commands; command: "labelYellow" }
                CommandAction { commands: window.commands; command: "labelGreen" }
                CommandAction { commands: window.commands; command: "labelBlue" }
                CommandAction { commands: window.commands; command: "labelPurple" }
            }
            MenuSeparator {}
            CommandMenu {
                title: "Edit Tools"
                commands: window.commands
                command: "editTools"
                CommandAction { commands: window.commands; command: "crop" }
                CommandAction { commands: window.commands; command: "masks" }
                CommandAction { commands: window.commands; command: "heal" }
            }
            CommandAction { commands: window.commands; command: "aiCull" }
            CommandAction { commands: window.commands; command: "autoFilm" }
            CommandAction { commands: window.commands; command: "resetEdits" }
            CommandAction { commands: window.commands; command: "autoSync" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "snapshot" }
            CommandAction { commands: window.commands; command: "filmLink" }
            MenuSeparator {}
            CommandAction { commands: window.commands; command: "reveal" }
            CommandAction { commands: window.commands; command: "remove" }
        }
    }

    Instantiator {
        model: window.commands.shortcutBindings
        delegate: Shortcut {
            objectName: "shortcut-" + modelData.command
            sequences: modelData.sequences
            context: Qt.ApplicationShortcut
            enabled: window.commands.items[modelData.command] ? window.commands.items[modelData.command].enabled : false
            onActivated: window.commands.trigger(modelData.command)
        }
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        RootView { id: rootView; anchors.fill: parent }
    }
}
