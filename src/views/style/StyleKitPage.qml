import QtQuick
import QtQuick.Layouts
import Quorvel.Style

// Every kit item on one page, for the screenshot test and a quick look.
Rectangle {
    id: page
    objectName: "styleKitPage"
    color: QuorvelPalette.background
    implicitWidth: 800
    implicitHeight: 600
    property var paletteNames: ["background", "well", "black", "panel", "raised", "control", "hairline", "paper",
                                "muted", "amber", "paperBright", "umber", "cream", "blue", "red", "brick"]
    QuorvelGrain { anchors.fill: parent }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        SectionTitle { title: "Palette"; symbol: "slider.horizontal.3" }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: page.paletteNames
                Rectangle { width: 40; height: 40; radius: 4; color: QuorvelPalette[modelData]; border.color: QuorvelPalette.hairline }
            }
        }
        Hairline { axis: Qt.Horizontal; Layout.fillWidth: true }
        SectionTitle { title: "Labels"; symbol: "tag" }
        Row {
            spacing: 8
            Repeater {
                model: 6
                Rectangle { width: 16; height: 16; radius: 8; color: QuorvelPalette.labelColor(index); border.color: QuorvelPalette.hairline }
            }
        }
        Row {
            spacing: 8
            Symbol { name: "photo.stack"; size: 24; color: QuorvelPalette.muted }
            SymbolLabel { objectName: "kitLabel"; title: "<b>x</b>"; symbol: "star.fill"; color: QuorvelPalette.amber }
        }
        PrintFrame {
            objectName: "printFrame"
            border: 10
            Layout.preferredWidth: 260; Layout.preferredHeight: 180
            Rectangle { width: 240; height: 160; color: QuorvelPalette.well }
        }
        WrappingFlowLayout {
            objectName: "chips"
            Layout.preferredWidth: 300
            horizontalSpacing: 6
            verticalSpacing: 6
            Repeater {
                model: ["Portrait", "<i>Beach</i>", "Golden hour", "Film", "Kodak Portra 400", "Street"]
                Rectangle {
                    implicitWidth: chip.implicitWidth + 16; implicitHeight: 22; radius: 11
                    color: QuorvelPalette.control
                    KitLabel { id: chip; anchors.centerIn: parent; text: modelData; font.pixelSize: 12 }
                }
            }
        }
        SegmentedControl {
            property int chosen: 0
            objectName: "segments"
            segments: ["All", "Picks", "Rejects"]
            currentIndex: chosen
            onActivated: (index) => chosen = index
            Layout.preferredWidth: 240
        }
        GlassCapsule {
            Layout.preferredWidth: 220; Layout.preferredHeight: 36
            KitLabel { anchors.centerIn: parent; text: "Glass capsule" }
        }
        Item { Layout.fillHeight: true }
    }
}
