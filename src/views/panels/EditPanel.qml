import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The develop inspector: the info line with the settings menu, the Auto Sync switch, the
// histogram, the Smart Import card and the docked tool sections in the user's order. Every
// decision is EditPanelLogic's; every action goes to the model.
Rectangle {
    id: panel
    objectName: "editPanel"
    color: QuorvelPalette.panel
    readonly property alias logic: logic

    EditPanelLogic {
        id: logic
        model: Env.model
        activePhoto: ActivePhoto
        expansion: PanelExpansion
    }

    KitLabel {
        objectName: "editPanelEmpty"
        visible: !logic.hasPhoto
        anchors.fill: parent
        text: "Select a photo"
        font.family: "serif"
        font.pixelSize: 18
        font.italic: true
        color: QuorvelPalette.muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // Nothing else is built without a photo.
    Loader {
        anchors.fill: parent
        active: logic.hasPhoto
        sourceComponent: ColumnLayout {
            spacing: 0

            // Scrolls the inspector to the section of a tool put on the canvas: at once, and
            // again once the section's opening spring has settled and the list has its height.
            Connections {
                target: logic
                function onRevealTool(tool) {
                    reveal.tool = tool
                    Qt.callLater(reveal.scroll)
                    reveal.restart()
                }
            }
            Timer {
                id: reveal
                property string tool
                interval: 260
                onTriggered: scroll()
                function scroll() {
                    for (let i = 0; i < list.children.length; ++i) {
                        const entry = list.children[i]
                        if (entry.objectName === "entry-" + tool) {
                            flick.contentY = logic.scrollTarget(entry.y + list.y, flick.contentHeight, flick.height)
                            return
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 8

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        KitLabel {
                            objectName: "infoLine"
                            Layout.fillWidth: true
                            text: logic.infoLine
                            font.family: "monospace"
                            font.pixelSize: 10
                            color: QuorvelPalette.muted
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        Item { Layout.minimumWidth: 4; implicitHeight: 1 }
                        Symbol {
                            objectName: "settingsMenuButton"
                            name: "ellipsis.circle"
                            size: 15
                            color: QuorvelPalette.muted
                            horizontalAlignment: Text.AlignHCenter
                            Layout.preferredWidth: 22
                            Accessible.role: Accessible.ButtonMenu
                            Accessible.name: "Settings"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: { logic.menuOpened(); settingsMenu.popup() }
                            }
                            QuorvelMenu {
                                id: settingsMenu
                                objectName: "settingsMenu"
                                entries: logic.menuEntries
                                onChosen: (index, entry) => logic.choose(entry.text)
                            }
                        }
                    }
                    RowLayout {
                        objectName: "autoSyncRow"
                        visible: logic.showsAutoSync
                        spacing: 6
                        Switch {
                            objectName: "autoSyncSwitch"
                            checked: logic.autoSync
                            onToggled: logic.autoSync = checked
                            padding: 0
                            scale: 0.7
                            Accessible.name: logic.autoSyncLabel
                        }
                        KitLabel {
                            objectName: "autoSyncLabel"
                            text: logic.autoSyncLabel
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: logic.autoSync ? QuorvelPalette.amber : QuorvelPalette.paper
                        }
                    }
                }

                HistogramView {
                    objectName: "inspectorHistogram"
                    Layout.fillWidth: true
                    histogram: Env.model.histogramState.histogram
                    clipping: Env.model.histogramState.clipping
                    isShadowClipped: Env.model.histogramState.isShadowClipped
                    isHighlightClipped: Env.model.histogramState.isHighlightClipped
                    onWrite: (clipping) => Env.model.histogramState.clipping = clipping
                }
            }

            Hairline { Layout.fillWidth: true }

            Flickable {
                id: flick
                objectName: "sectionScroller"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: list.implicitHeight + 20
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                // Eager, never a ListView: a section out of sight still hears the expand-all
                // broadcast.
                Column {
                    id: list
                    x: 14
                    y: 10
                    width: flick.width - 28
                    spacing: 0

                    Item {
                        objectName: "importAnalysis"
                        visible: logic.hasImportCard
                        width: parent.width
                        height: visible ? card.height + 8 : 0
                        Rectangle {
                            id: card
                            width: parent.width
                            height: cardColumn.implicitHeight + 20
                            radius: 7
                            color: QuorvelPalette.raised
                            border.width: 0.75
                            border.color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.3)
                            Column {
                                id: cardColumn
                                x: 10
                                y: 10
                                width: parent.width - 20
                                spacing: 4
                                RowLayout {
                                    width: parent.width
                                    spacing: 6
                                    Symbol { name: "sparkles"; size: 10; color: QuorvelPalette.amber }
                                    KitLabel {
                                        objectName: "importCardTitle"
                                        text: logic.importCardTitle
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                        Layout.fillWidth: true
                                    }
                                    Rectangle {
                                        objectName: "importPeopleTag"
                                        visible: logic.importHasPeople
                                        implicitWidth: peopleText.implicitWidth + 12
                                        implicitHeight: peopleText.implicitHeight + 4
                                        radius: height / 2
                                        color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.15)
                                        KitLabel {
                                            id: peopleText
                                            anchors.centerIn: parent
                                            text: "People"
                                            font.family: "monospace"
                                            font.pixelSize: 9
                                            color: QuorvelPalette.amber
                                        }
                                    }
                                }
                                KitLabel {
                                    objectName: "importSummary"
                                    width: parent.width
                                    text: logic.importSummary
                                    font.pixelSize: 10
                                    font.weight: Font.Medium
                                    color: QuorvelPalette.muted
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideNone
                                }
                            }
                        }
                    }

                    Repeater {
                        objectName: "dockedSections"
                        model: logic.dockedTools
                        delegate: Column {
                            id: entry
                            required property string tool
                            required property int index
                            objectName: "entry-" + tool
                            width: list.width
                            Hairline { objectName: "sectionHairline"; visible: entry.index > 0; width: entry.width }
                            ToolSection { tool: entry.tool; width: entry.width }
                        }
                    }

                    KitLabel {
                        objectName: "allUndocked"
                        visible: logic.allUndocked
                        width: parent.width
                        topPadding: 12
                        bottomPadding: 12
                        text: "Every panel is in its own floating window. Close one to dock it back here."
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: QuorvelPalette.muted
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }
            }
        }
    }
}
