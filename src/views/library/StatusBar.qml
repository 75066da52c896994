import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The 28-point line at the foot of the library: the count, missing originals, the running AI
// Cull with Cancel, Auto Sync and the shortcut legend.
Rectangle {
    id: bar
    objectName: "statusBar"
    implicitHeight: 28
    color: QuorvelPalette.raised
    readonly property StatusBarLogic logic: StatusBarLogic { model: Env.model }
    readonly property var t: logic.texts

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 14

        KitLabel {
            objectName: "countText"
            text: bar.t.countText
            font.family: "monospace"
            font.pixelSize: 11
            color: QuorvelPalette.muted
        }
        SymbolLabel {
            objectName: "missingLabel"
            visible: bar.t.missingText !== ""
            title: bar.t.missingText
            symbol: "exclamationmark.triangle.fill"
            pixelSize: 11
            fontWeight: Font.Medium
            color: QuorvelPalette.amber
        }
        BusyIndicator {
            visible: bar.t.cullText !== ""
            running: visible
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
        }
        KitLabel {
            objectName: "cullText"
            visible: bar.t.cullText !== ""
            text: bar.t.cullText
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.amber
        }
        BarButton {
            objectName: "statusCancel"
            visible: bar.t.cullText !== ""
            text: "Cancel"
            onClicked: bar.logic.cancel()
        }
        SymbolLabel {
            objectName: "autoSyncLabel"
            visible: bar.t.autoSync
            title: "Auto Sync"
            symbol: "arrow.triangle.2.circlepath"
            pixelSize: 11
            fontWeight: Font.DemiBold
            color: QuorvelPalette.amber
        }
        Item { Layout.fillWidth: true }
        KitLabel {
            objectName: "legend"
            text: bar.logic.legend
            font.family: "monospace"
            font.pixelSize: 10
            color: QuorvelPalette.muted
            opacity: 0.75
            Layout.maximumWidth: Math.max(0, bar.width - 300)
        }
    }
}
