import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Shell

// The settings window's content: "General & Library", "On-Device Intelligence" and
// "Shortcuts". Every text, colour and state is the settings state's.
Item {
    id: view
    objectName: "settingsView"
    readonly property SettingsState settings: SettingsState { objectName: "settingsState"; model: Env.model }
    property alias currentTab: tabs.currentIndex
    implicitWidth: 580
    implicitHeight: 420

    Rectangle { anchors.fill: parent; color: QuorvelPalette.background }

    component TabTitle: TabButton {
        id: tab
        property string symbol
        contentItem: SymbolLabel {
            title: tab.text
            symbol: tab.symbol
            pixelSize: 12
            color: tab.checked ? QuorvelPalette.amber : QuorvelPalette.paper
        }
        background: Rectangle { color: tab.checked ? QuorvelPalette.raised : "transparent"; radius: 6 }
    }

    component StatusRow: RowLayout {
        id: row
        property string title
        property string detail
        property bool amber: false
        property string button
        property string buttonName
        signal pressed()
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            KitLabel { text: row.title; font.pixelSize: 12; font.weight: Font.DemiBold }
            KitLabel {
                objectName: row.buttonName + "Detail"
                text: row.detail
                color: row.amber ? QuorvelPalette.amber : QuorvelPalette.muted
                font.pixelSize: 11
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
        Button {
            objectName: row.buttonName
            text: row.button
            font.pixelSize: 11
            onClicked: row.pressed()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TabBar {
            id: tabs
            objectName: "settingsTabs"
            Layout.fillWidth: true
            Layout.margins: 8
            background: Item {}
            TabTitle { objectName: "tab-general"; text: "General & Library"; symbol: "photo.stack" }
            TabTitle { objectName: "tab-intelligence"; text: "On-Device Intelligence"; symbol: "sparkles" }
            TabTitle { objectName: "tab-shortcuts"; text: "Shortcuts"; symbol: "keyboard" }
        }
        StackLayout {
            currentIndex: tabs.currentIndex
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                objectName: "generalTab"
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    spacing: 18
                    Item { implicitHeight: 2 }
                    SettingsCard {
                        title: "LIBRARY LOCATION"
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        RowLayout {
                            spacing: 10
                            Layout.fillWidth: true
                            KitLabel {
                                objectName: "libraryPath"
                                text: view.settings.libraryPath
                                font.family: "monospace"
                                font.pixelSize: 11
                                elide: Text.ElideMiddle
                                Layout.fillWidth: true
                                QuorvelToolTip {
                                    text: view.settings.libraryPathFull
                                    visible: pathHover.hovered
                                }
                                HoverHandler { id: pathHover }
                            }
                            Button {
                                objectName: "revealLibrary"
                                text: "Reveal in File Manager"
                                font.pixelSize: 11
                                onClicked: view.settings.revealLibrary()
                            }
                        }
                        KitLabel {
                            text: "Originals imported from cards, cameras, and iPhone are copied by capture date. Photos added from folders stay in place. Other photo libraries are never modified."
                            color: QuorvelPalette.muted
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                    SettingsCard {
                        title: "INTEGRITY & CACHE"
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        StatusRow {
                            title: "Missing Originals"
                            detail: view.settings.missingDetail
                            amber: view.settings.missingDetailAmber
                            button: "Check Now"
                            buttonName: "checkNow"
                            onPressed: view.settings.checkNow()
                        }
                        Hairline { Layout.fillWidth: true }
                        StatusRow {
                            title: "In-Memory Thumbnail Cache"
                            detail: view.settings.cacheDetail
                            amber: view.settings.cacheDetailAmber
                            button: "Clear Cache"
                            buttonName: "clearCache"
                            onPressed: view.settings.clearCache()
                        }
                    }
                    SettingsCard {
                        title: "EXPORT DEFAULTS"
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        CheckBox {
                            objectName: "hdrToggle"
                            text: "Enable Adaptive HDR Gain Map by default for HEIF exports"
                            checked: view.settings.exportHDR
                            enabled: false
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            onToggled: view.settings.exportHDR = checked
                        }
                        KitLabel {
                            objectName: "hdrNote"
                            text: view.settings.exportHDRNote
                            color: QuorvelPalette.amber
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                    Item { implicitHeight: 2 }
                }
            }

            ScrollView {
                objectName: "intelligenceTab"
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    spacing: 18
                    Item { implicitHeight: 2 }
                    SettingsCard {
                        title: "ON-DEVICE LANGUAGE MODEL STATUS"
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        RowLayout {
                            spacing: 12
                            Layout.fillWidth: true
                            Rectangle {
                                objectName: "statusDot"
                                width: 9
                                height: 9
                                radius: 4.5
                                color: view.settings.statusAvailable ? Qt.rgba(95 / 255, 163 / 255, 111 / 255, 1)
                                                                     : QuorvelPalette.amber
                            }
                            ColumnLayout {
                                spacing: 3
                                Layout.fillWidth: true
                                KitLabel {
                                    objectName: "statusTitle"
                                    text: view.settings.statusTitle
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                                KitLabel {
                                    objectName: "statusDetail"
                                    text: view.settings.statusDetail
                                    color: QuorvelPalette.muted
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    wrapMode: Text.WordWrap
                                    Layout.fillWidth: true
                                }
                            }
                            Rectangle {
                                implicitWidth: badge.implicitWidth + 16
                                implicitHeight: badge.implicitHeight + 8
                                radius: height / 2
                                color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.14)
                                KitLabel {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: "LOCAL ONLY"
                                    color: QuorvelPalette.amber
                                    font.family: "monospace"
                                    font.pixelSize: 10
                                    font.letterSpacing: 1.2
                                }
                            }
                        }
                    }
                    SettingsCard {
                        title: "PRIVACY GUARANTEE"
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Repeater {
                            model: [
                                { symbol: "lock.shield", title: "Zero Cloud Image Processing",
                                  detail: "Your RAW negatives, previews, recipes, and descriptions never leave your computer. No external API keys or accounts are used." },
                                { symbol: "cpu", title: "100% On-Device Models",
                                  detail: "Smart Import looks, AI Culling (sharpness and blinks) and the mask tools run locally on this computer. No on-device language model is available here, so written look descriptions are not applied." }
                            ]
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 10
                                Hairline { visible: index > 0; Layout.fillWidth: true }
                                RowLayout {
                                    spacing: 10
                                    Layout.fillWidth: true
                                    Symbol {
                                        name: modelData.symbol
                                        size: 14
                                        color: QuorvelPalette.amber
                                        Layout.preferredWidth: 20
                                        Layout.alignment: Qt.AlignTop
                                        Layout.topMargin: 1
                                    }
                                    ColumnLayout {
                                        spacing: 3
                                        Layout.fillWidth: true
                                        KitLabel { text: modelData.title; font.pixelSize: 12; font.weight: Font.DemiBold }
                                        KitLabel {
                                            text: modelData.detail
                                            color: QuorvelPalette.muted
                                            font.pixelSize: 11
                                            font.weight: Font.Medium
                                            wrapMode: Text.WordWrap
                                            Layout.fillWidth: true
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Item { implicitHeight: 2 }
                }
            }

            ScrollView {
                objectName: "shortcutsTab"
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    spacing: 16
                    Item { implicitHeight: 2 }
                    Repeater {
                        model: view.settings.shortcutCards
                        SettingsCard {
                            id: shortcutCard
                            objectName: "shortcutCard" + index
                            title: modelData.title
                            Layout.leftMargin: 20
                            Layout.rightMargin: 20
                            readonly property var rows: modelData.rows
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Repeater {
                                    model: shortcutCard.rows
                                    ColumnLayout {
                                        objectName: "shortcutRow"
                                        readonly property bool divided: divider.visible
                                        spacing: 0
                                        Layout.fillWidth: true
                                        RowLayout {
                                            Layout.fillWidth: true
                                            Layout.topMargin: 5
                                            Layout.bottomMargin: 5
                                            KitLabel {
                                                text: modelData.description
                                                font.pixelSize: 12
                                                font.weight: Font.Medium
                                                Layout.fillWidth: true
                                            }
                                            Rectangle {
                                                implicitWidth: cap.implicitWidth + 14
                                                implicitHeight: cap.implicitHeight + 4
                                                radius: 4
                                                color: QuorvelPalette.control
                                                border.color: QuorvelPalette.hairline
                                                border.width: 1
                                                KitLabel {
                                                    id: cap
                                                    objectName: "keyCap"
                                                    anchors.centerIn: parent
                                                    text: modelData.keys
                                                    color: QuorvelPalette.amber
                                                    font.family: "monospace"
                                                    font.pixelSize: 11
                                                }
                                            }
                                        }
                                        Hairline {
                                            id: divider
                                            visible: index < shortcutCard.rows.length - 1
                                            Layout.fillWidth: true
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Item { implicitHeight: 2 }
                }
            }
        }
    }
}
