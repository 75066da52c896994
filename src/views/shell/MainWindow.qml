import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// The main window. Closing it or Ctrl+Q asks the application to quit (the quit check), so the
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

    onClosing: (close) => {
        close.accepted = false
        window.quitRequested()
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        background: Rectangle { color: QuorvelPalette.raised }
        delegate: MenuBarItem {
            id: barItem
            contentItem: KitLabel { text: barItem.text }
            background: Rectangle { color: barItem.highlighted ? QuorvelPalette.control : "transparent" }
        }
        QuorvelMenu {
            title: "File"
            Action { text: "Settings…"; onTriggered: window.settingsRequested() }
            MenuSeparator {}
            Action { text: "Quit"; onTriggered: window.quitRequested() }
        }
    }

    // Window-wide, so they work while the menus are closed.
    Shortcut { sequence: "Ctrl+,"; onActivated: window.settingsRequested() }
    Shortcut { sequence: "Ctrl+Q"; onActivated: window.quitRequested() }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        RootView { anchors.fill: parent }
    }
}
