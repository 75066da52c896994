import QtQuick
import QtQuick.Window
import Quorvel.Style
import Quorvel.Shell

// The settings window (File ▸ Settings…, Ctrl+,): the three tabs of the settings view.
Window {
    id: settings
    objectName: "settingsWindow"
    title: "Settings"
    color: QuorvelPalette.background
    width: 580
    height: 460
    minimumWidth: 580
    minimumHeight: 420
    SettingsView { anchors.fill: parent }
}
