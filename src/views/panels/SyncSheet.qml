import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Panels

// The sync and copy settings sheet in the root view's "SyncSheet" slot, whose argument is the
// mode ("sync" or "copy"). Binds to SyncSheetLogic, made anew with every presentation; it
// holds every title, mark, summary and gate. Escape is the kit sheet's Cancel; Return
// confirms only while the confirm button is enabled.
Item {
    id: sheet
    objectName: "syncSheetRoot"
    // Given by the slot host: the model, the mode and dismiss().
    property var slotHost: null
    readonly property bool dismissible: true
    implicitWidth: 450
    implicitHeight: body.item ? body.item.implicitHeight : 0

    SyncSheetLogic {
        id: logic
        model: sheet.slotHost ? sheet.slotHost.model : null
        mode: sheet.slotHost && sheet.slotHost.argument === "copy" ? "copy" : "sync"
        onDismissRequested: if (sheet.slotHost) sheet.slotHost.dismiss()
    }
    readonly property alias logic: logic

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: logic.confirmEnabled
        onActivated: logic.apply()
    }

    // The small amber mark of a group modified on the source photo.
    component Dot: Rectangle {
        width: 5
        height: 5
        radius: 2.5
        color: QuorvelPalette.amber
    }
    component QuickButton: Button {
        flat: true
        font.family: "Inter"
        font.pixelSize: 11
        font.weight: Font.Medium
        // A flat button's text takes the window text colour.
        palette.windowText: QuorvelPalette.amber
        palette.buttonText: QuorvelPalette.amber
        background: Item {}
        padding: 0
    }

    // Built once the host has handed over the model, so the rows are laid out as they show.
    Loader {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        active: logic.model !== null
        sourceComponent: sheetBody
    }

    Component {
        id: sheetBody
        ColumnLayout {
            id: column
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 40
                color: QuorvelPalette.raised
                ColumnLayout {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 6
                    KitLabel {
                        objectName: "syncTitle"
                        text: logic.title
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 22
                    }
                    KitLabel {
                        objectName: "syncSubtitle"
                        Layout.fillWidth: true
                        text: logic.subtitle
                        color: QuorvelPalette.muted
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }
            }
            Hairline { Layout.fillWidth: true }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: content.implicitHeight + 40
                color: QuorvelPalette.background
                ColumnLayout {
                    id: content
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 14

                    GridLayout {
                        objectName: "groupGrid"
                        Layout.fillWidth: true
                        columns: 2
                        flow: GridLayout.LeftToRight
                        rowSpacing: 10
                        columnSpacing: 12
                        // One row per group, kept for the sheet's life; each reads its entry anew.
                        Repeater {
                            model: logic.rows.length
                            delegate: RowLayout {
                                id: row
                                required property int index
                                readonly property var modelData: logic.rows[index]
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                spacing: 6
                                CheckBox {
                                    id: box
                                    objectName: "groupBox_" + row.modelData.group
                                    checked: row.modelData.checked
                                    padding: 0
                                    onToggled: logic.toggle(row.modelData.group)
                                }
                                Symbol {
                                    name: row.modelData.icon
                                    size: 12
                                    color: row.modelData.modified ? QuorvelPalette.paper : QuorvelPalette.muted
                                }
                                KitLabel {
                                    objectName: "groupTitle_" + row.modelData.group
                                    text: row.modelData.title
                                    font.pixelSize: 12
                                    font.weight: row.modelData.modified ? Font.DemiBold : Font.Normal
                                    color: row.modelData.modified ? QuorvelPalette.paper : QuorvelPalette.muted
                                    TapHandler { onTapped: logic.toggle(row.modelData.group) }
                                }
                                Dot {
                                    objectName: "modifiedDot_" + row.modelData.group
                                    visible: row.modelData.modified
                                    HoverHandler { id: dotHover }
                                    QuorvelToolTip {
                                        text: row.modelData.help
                                        visible: dotHover.hovered && row.modelData.help !== ""
                                    }
                                }
                                Item { Layout.fillWidth: true }
                            }
                        }
                    }

                    RowLayout {
                        spacing: 14
                        QuickButton { objectName: "chooseAll"; text: "All"; onClicked: logic.chooseAll() }
                        QuickButton { objectName: "chooseNone"; text: "None"; onClicked: logic.chooseNone() }
                        QuickButton { objectName: "chooseLookOnly"; text: "Look only"; onClicked: logic.chooseLookOnly() }
                        QuickButton {
                            objectName: "chooseModifiedOnly"
                            text: "Modified only"
                            visible: logic.showsModifiedOnly
                            onClicked: logic.chooseModifiedOnly()
                        }
                        Item { Layout.fillWidth: true }
                    }

                    Rectangle {
                        objectName: "summaryBox"
                        visible: logic.summaryShown
                        Layout.fillWidth: true
                        implicitHeight: summaryRow.implicitHeight + 16
                        radius: 6
                        color: QuorvelPalette.raised
                        border.color: QuorvelPalette.hairline
                        border.width: 1
                        RowLayout {
                            id: summaryRow
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            anchors.topMargin: 8
                            anchors.bottomMargin: 8
                            spacing: 6
                            Dot {}
                            KitLabel {
                                objectName: "summaryText"
                                Layout.fillWidth: true
                                text: logic.summaryText
                                font.family: "monospace"
                                font.pixelSize: 11  // 10.5 rounded: pixel sizes are whole
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                            }
                        }
                    }
                }
            }
            Hairline { Layout.fillWidth: true }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 32
                color: QuorvelPalette.raised
                RowLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        spacing: 5
                        Dot {}
                        KitLabel {
                            text: "Modified on source"
                            font.pixelSize: 11  // 10.5 rounded: pixel sizes are whole
                            font.weight: Font.Medium
                            color: QuorvelPalette.muted
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "cancelButton"
                        text: "Cancel"
                        font.pixelSize: 12
                        onClicked: if (sheet.slotHost) sheet.slotHost.dismiss()
                    }
                    Button {
                        objectName: "confirmButton"
                        text: logic.confirmTitle
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        enabled: logic.confirmEnabled
                        palette.button: QuorvelPalette.amber
                        palette.buttonText: QuorvelPalette.background
                        onClicked: logic.apply()
                    }
                }
            }
        }
    }
}
