import QtQuick
import QtQuick.Window
import Quorvel.Style

// The settings window (File ▸ Settings…, Ctrl+,). The settings view comes into its `content`
// slot later; until then it shows its title.
Window {
    id: settings
    objectName: "settingsWindow"
    property alias content: slot.sourceComponent
    title: "Settings"
    color: QuorvelPalette.background
    width: 640
    height: 480
    Loader { id: slot; anchors.fill: parent }
    SectionTitle { visible: !slot.item; anchors.centerIn: parent; title: "Settings"; symbol: "slider.horizontal.3" }
}
