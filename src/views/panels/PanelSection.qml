import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The collapsible frame of every develop tool section: the header (chevron, title, badge,
// modified dot, Reset, pop-out or dock button, context menu) and the section's controls below
// it while expanded, or always inside a floating tool window. All decisions are
// PanelSectionLogic's.
Item {
    id: section
    property string tool
    property bool modified: false
    // Short text beside the title; undefined or "" shows nothing.
    property var badge
    // Whether the section offers Reset; the click comes as resetRequested.
    property bool hasReset: false
    signal resetRequested()
    default property alias content: body.data
    readonly property alias logic: logic

    objectName: "section-" + tool
    width: parent ? parent.width : implicitWidth
    implicitWidth: 280
    implicitHeight: column.implicitHeight + 12

    PanelSectionLogic {
        id: logic
        tool: section.tool
        floating: section.FloatingTool.active
        modified: section.modified
        badge: section.badge
        hasReset: section.hasReset
        model: Env.model
        expansion: PanelExpansion
        onPopOutRequested: (tool) => ToolWindows.open(tool)
        onDockRequested: (tool) => ToolWindows.close(tool)
    }

    Column {
        id: column
        y: 6
        width: parent.width
        spacing: 6

        Item {
            id: header
            objectName: "sectionHeader-" + section.tool
            width: parent.width
            height: row.implicitHeight + 8

            MouseArea {
                objectName: "sectionHeaderInput"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) menu.popup()
                    else logic.headerClicked((mouse.modifiers & Qt.AltModifier) !== 0)
                }
            }
            QuorvelHover { cornerRadius: 5; cursor: logic.floating ? -1 : Qt.PointingHandCursor }

            RowLayout {
                id: row
                x: 4
                y: 4
                width: parent.width - 8
                spacing: 6

                Symbol {
                    objectName: "sectionChevron"
                    visible: logic.showsChevron
                    name: logic.chevronIcon
                    size: 11
                    font.bold: true
                    color: QuorvelPalette.muted
                    horizontalAlignment: Text.AlignHCenter
                    Layout.preferredWidth: 10
                }
                SectionTitle {
                    objectName: "sectionTitle"
                    title: logic.title
                    symbol: logic.icon
                }
                Rectangle {
                    objectName: "sectionBadge"
                    visible: logic.showsBadge
                    implicitWidth: badgeText.implicitWidth + 10
                    implicitHeight: badgeText.implicitHeight + 2
                    radius: height / 2
                    color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.16)
                    KitLabel {
                        id: badgeText
                        anchors.centerIn: parent
                        text: logic.badgeText
                        font.family: "monospace"
                        font.pixelSize: 9
                        color: QuorvelPalette.amber
                    }
                }
                Rectangle {
                    objectName: "modifiedDot"
                    visible: logic.showsDot
                    implicitWidth: 5
                    implicitHeight: 5
                    radius: 2.5
                    color: QuorvelPalette.amber
                    Accessible.role: Accessible.Indicator
                    Accessible.name: "Modified"
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 4; implicitHeight: 1 }
                KitLabel {
                    objectName: "sectionReset"
                    visible: logic.showsReset
                    text: "Reset"
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: QuorvelPalette.muted
                    Accessible.role: Accessible.Button
                    Accessible.name: "Reset"
                    HoverHandler { id: resetHover }
                    QuorvelToolTip {
                        text: logic.resetHelp
                        visible: resetHover.hovered
                        delay: 800
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: section.resetRequested()
                    }
                }
                Symbol {
                    objectName: "sectionWindowButton"
                    name: logic.popOutIcon
                    size: 13
                    color: QuorvelPalette.muted
                    Accessible.role: Accessible.Button
                    Accessible.name: logic.popOutHelp
                    HoverHandler { id: windowHover }
                    QuorvelToolTip {
                        text: logic.popOutHelp
                        visible: windowHover.hovered
                        delay: 800
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: logic.windowButtonClicked()
                    }
                }
            }

            QuorvelMenu {
                id: menu
                objectName: "sectionMenu"
                entries: logic.menuEntries
                onChosen: (index, entry) => logic.choose(entry)
            }
        }

        Item {
            id: clipper
            objectName: "sectionContent"
            x: 4
            width: parent.width - 6
            height: logic.contentShown ? body.implicitHeight : 0
            visible: height > 0
            clip: true
            // The spring of the expansion: about 0.18 s, eased out; not at the section's first
            // layout.
            property bool settled: false
            Component.onCompleted: Qt.callLater(() => clipper.settled = true)
            Behavior on height {
                enabled: clipper.settled
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }

            Column {
                id: body
                width: parent.width
                spacing: 6
            }
        }
    }
}
