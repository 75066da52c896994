import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.LinkSheets

// The handoff import sheet in the root view's "HandoffSheet" slot: binds to
// HandoffSheetLogic, which keeps the selection and decides every text and gate. File
// names, device names and messages are outside text: plain and elided.
Item {
    id: sheet
    objectName: "handoffSheetRoot"
    property var slotHost: null
    property HandoffSheetLogic logic: null
    implicitWidth: 660
    implicitHeight: 480

    onSlotHostChanged: {
        if (slotHost && !logic) {
            logic = PhoneServices.makeHandoffLogic(slotHost, sheet)
            logic.appear()
        }
    }
    // While importing the sheet does not close from outside; Escape still presses "Done".
    // (the slot host reads it).
    readonly property bool dismissible: sheet.logic ? sheet.logic.dismissible : true
    Shortcut {
        sequence: "Escape"
        enabled: sheet.logic !== null && !sheet.logic.dismissible
        onActivated: sheet.logic.done()
    }

    Rectangle { anchors.fill: parent; color: QuorvelPalette.background }

    Loader {
        anchors.fill: parent
        active: sheet.logic !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property HandoffSheetLogic logic: sheet.logic
            spacing: 0

            // Header.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 36
                color: QuorvelPalette.raised
                RowLayout {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 12
                    Symbol { name: "iphone"; size: 18; color: QuorvelPalette.amber }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        KitLabel {
                            text: "Import from iPhone"
                            font.family: "serif"
                            font.italic: true
                            font.pixelSize: 22
                        }
                        KitLabel {
                            text: "Copies originals into the library with your iPhone film & edits. Originals in the handoff folder stay intact."
                            color: QuorvelPalette.muted
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Button {
                        objectName: "refreshButton"
                        enabled: column.logic.refreshEnabled
                        font.pixelSize: 11
                        contentItem: SymbolLabel { title: "Refresh"; symbol: "arrow.clockwise"; pixelSize: 11; color: QuorvelPalette.background }
                        onClicked: column.logic.refresh()
                    }
                }
            }
            Hairline { Layout.fillWidth: true }

            // Message bar.
            Rectangle {
                objectName: "messageBar"
                visible: column.logic.showsMessage
                Layout.fillWidth: true
                implicitHeight: messageRow.implicitHeight + 18
                color: QuorvelPalette.control
                RowLayout {
                    id: messageRow
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    spacing: 8
                    Symbol { name: "info.circle"; color: QuorvelPalette.amber }
                    KitLabel {
                        objectName: "messageText"
                        text: column.logic.message
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        Layout.fillWidth: true
                    }
                }
            }

            // List area.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    objectName: "loadingState"
                    visible: column.logic.listState === "loading"
                    anchors.centerIn: parent
                    spacing: 10
                    BusyIndicator { running: parent.visible; Layout.alignment: Qt.AlignHCenter }
                    KitLabel {
                        text: "Checking the handoff folder…"
                        color: QuorvelPalette.muted
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                }
                ColumnLayout {
                    objectName: "emptyState"
                    visible: column.logic.listState === "empty"
                    anchors.centerIn: parent
                    spacing: 10
                    Symbol { name: "iphone.gen3"; size: 32; color: QuorvelPalette.muted; Layout.alignment: Qt.AlignHCenter }
                    KitLabel {
                        objectName: "emptyTitle"
                        text: column.logic.emptyTitle
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 19
                        Layout.alignment: Qt.AlignHCenter
                    }
                    KitLabel {
                        objectName: "emptyDetail"
                        text: column.logic.emptyDetail
                        color: QuorvelPalette.muted
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        Layout.alignment: Qt.AlignHCenter
                    }
                }
                ListView {
                    id: list
                    objectName: "handoffList"
                    visible: column.logic.listState === "list"
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    clip: true
                    model: column.logic.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property var modelData
                        objectName: "handoffRow" + index
                        width: ListView.view.width
                        implicitHeight: rowContent.implicitHeight + 20
                        radius: 8
                        color: QuorvelPalette.raised
                        border.color: modelData.selected ? Qt.alpha(QuorvelPalette.amber, 0.45) : QuorvelPalette.hairline
                        QuorvelHover { cornerRadius: 8 }
                        TapHandler { onTapped: column.logic.toggle(row.modelData.id) }
                        RowLayout {
                            id: rowContent
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            anchors.topMargin: 10
                            anchors.bottomMargin: 10
                            spacing: 12
                            CheckBox {
                                objectName: "handoffCheck" + row.index
                                checked: row.modelData.selected
                                onToggled: column.logic.setSelected(row.modelData.id, checked)
                                Accessible.name: "Select " + row.modelData.fileName
                            }
                            Rectangle {
                                objectName: "handoffTile" + row.index
                                implicitWidth: 52
                                implicitHeight: 42
                                radius: 4
                                color: QuorvelPalette.well
                                border.color: QuorvelPalette.hairline
                                clip: true
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 3
                                    Symbol {
                                        name: row.modelData.tileSymbol
                                        size: 16
                                        color: row.modelData.isRAW ? QuorvelPalette.amber : QuorvelPalette.muted
                                        anchors.horizontalCenter: parent.horizontalCenter
                                    }
                                    KitLabel {
                                        objectName: "handoffTileLabel" + row.index
                                        text: row.modelData.tileLabel
                                        font.family: "monospace"
                                        font.pixelSize: 9
                                        opacity: 0.85
                                        anchors.horizontalCenter: parent.horizontalCenter
                                    }
                                }
                            }
                            ColumnLayout {
                                spacing: 3
                                Layout.fillWidth: true
                                RowLayout {
                                    spacing: 6
                                    Layout.fillWidth: true
                                    KitLabel {
                                        objectName: "handoffName" + row.index
                                        text: row.modelData.fileName
                                        font.pixelSize: 12
                                        font.weight: Font.DemiBold
                                        maximumLineCount: 1
                                        Layout.maximumWidth: 300
                                    }
                                    Rectangle {
                                        visible: row.modelData.isSample
                                        implicitWidth: sampleLabel.implicitWidth + 10
                                        implicitHeight: sampleLabel.implicitHeight + 2
                                        radius: height / 2
                                        color: Qt.alpha(QuorvelPalette.amber, 0.16)
                                        KitLabel {
                                            id: sampleLabel
                                            anchors.centerIn: parent
                                            text: "SAMPLE"
                                            font.family: "monospace"
                                            font.pixelSize: 9
                                            color: QuorvelPalette.amber
                                        }
                                    }
                                }
                                RowLayout {
                                    spacing: 6
                                    Layout.fillWidth: true
                                    KitLabel {
                                        text: row.modelData.lookName
                                        font.family: "serif"
                                        font.italic: true
                                        font.pixelSize: 12
                                        opacity: 0.85
                                    }
                                    KitLabel { text: "·"; color: QuorvelPalette.muted; font.pixelSize: 10 }
                                    KitLabel {
                                        text: row.modelData.captureTime
                                        color: QuorvelPalette.muted
                                        font.family: "monospace"
                                        font.pixelSize: 10
                                    }
                                    KitLabel { text: "·"; color: QuorvelPalette.muted; font.pixelSize: 10 }
                                    KitLabel {
                                        objectName: "handoffDevice" + row.index
                                        text: row.modelData.device
                                        color: QuorvelPalette.muted
                                        font.family: "monospace"
                                        font.pixelSize: 10
                                        maximumLineCount: 1
                                        Layout.fillWidth: true
                                        Layout.maximumWidth: 160
                                    }
                                    KitLabel {
                                        visible: row.modelData.sizeText !== ""
                                        text: "·"
                                        color: QuorvelPalette.muted
                                        font.pixelSize: 10
                                    }
                                    KitLabel {
                                        objectName: "handoffSize" + row.index
                                        visible: row.modelData.sizeText !== ""
                                        text: row.modelData.sizeText
                                        color: QuorvelPalette.muted
                                        font.family: "monospace"
                                        font.pixelSize: 10
                                    }
                                }
                            }
                            Button {
                                objectName: "handoffImport" + row.index
                                text: "Import"
                                font.pixelSize: 11
                                enabled: column.logic.rowImportEnabled
                                Layout.leftMargin: 8
                                onClicked: column.logic.importItem(row.modelData.id)
                            }
                        }
                    }
                }
            }
            Hairline { Layout.fillWidth: true }

            // Footer.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 32
                color: QuorvelPalette.raised
                RowLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    Button {
                        objectName: "handoffDoneButton"
                        text: "Done"
                        onClicked: column.logic.done()
                    }
                    Button {
                        objectName: "selectAllButton"
                        visible: column.logic.showsSelectAll
                        flat: true
                        palette.buttonText: QuorvelPalette.muted
                        text: column.logic.selectAllTitle
                        font.pixelSize: 11
                        onClicked: column.logic.toggleAll()
                    }
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: column.logic.importing
                        running: visible
                        implicitWidth: 16
                        implicitHeight: 16
                    }
                    KitLabel {
                        objectName: "importingText"
                        visible: column.logic.importing
                        text: "Importing…"
                        color: QuorvelPalette.muted
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                    Button {
                        objectName: "importSelectedButton"
                        text: column.logic.importTitle
                        highlighted: true
                        enabled: column.logic.importEnabled
                        onClicked: column.logic.importSelected()
                    }
                }
            }
        }
    }
}
