import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.LinkSheets

// The pairing sheet in the root view's "PairingSheet" slot: binds to PairingSheetLogic,
// which decides what shows and every text. Device names and status lines are outside text:
// plain and elided.
Item {
    id: sheet
    objectName: "iPhoneSyncSheetRoot"
    property var slotHost: null
    property PairingSheetLogic logic: null
    implicitWidth: 480
    implicitHeight: content.item ? content.item.implicitHeight + 48 : 300

    onSlotHostChanged: if (slotHost && !logic) logic = PhoneServices.makeSyncLogic(slotHost, sheet)

    Rectangle { anchors.fill: parent; color: QuorvelPalette.background }

    Loader {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        active: sheet.logic !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property PairingSheetLogic logic: sheet.logic
            spacing: 16

            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: !confirmation.visible
                onActivated: column.logic.done()
            }

            SymbolLabel {
                objectName: "syncTitle"
                title: "iPhone Sync"
                symbol: "iphone.and.arrow.forward"
                pixelSize: 17
                fontWeight: Font.DemiBold
            }
            KitLabel {
                objectName: "syncExplanation"
                text: column.logic.explanation
                color: QuorvelPalette.muted
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Switch {
                objectName: "syncSwitch"
                text: "Receive from iPhone"
                checked: column.logic.isOn
                onToggled: column.logic.setEnabled(checked)
                font.family: "Inter"
                font.pixelSize: 13
                palette.windowText: QuorvelPalette.paper
                palette.dark: QuorvelPalette.amber
                palette.midlight: QuorvelPalette.control
                palette.light: QuorvelPalette.paper
            }

            // The code box.
            Rectangle {
                objectName: "codeBox"
                visible: column.logic.showsCodeBox
                Layout.fillWidth: true
                implicitHeight: codeColumn.implicitHeight + 28
                radius: 8
                color: Qt.alpha(QuorvelPalette.paper, 0.05)
                ColumnLayout {
                    id: codeColumn
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    KitLabel {
                        text: "PAIRING CODE"
                        font.family: "monospace"
                        font.pixelSize: 11
                        font.letterSpacing: 2
                        color: QuorvelPalette.muted
                    }
                    RowLayout {
                        spacing: 12
                        TextEdit {
                            objectName: "codeText"
                            text: column.logic.code
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            color: QuorvelPalette.paper
                            font.family: "monospace"
                            font.pixelSize: 26
                            font.weight: Font.Medium
                        }
                        ToolButton {
                            id: copyCodeButton
                            objectName: "copyCodeButton"
                            QuorvelToolTip {
                                text: "Copy the code"
                                visible: copyCodeButton.hovered
                            }
                            contentItem: Symbol { name: "doc.on.doc"; size: 16; color: QuorvelPalette.paper }
                            background: Item {}
                            onClicked: column.logic.copyCode()
                        }
                    }
                    KitLabel {
                        text: "On your iPhone: Quorvel › Settings › Mac. Type this code once."
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: QuorvelPalette.muted
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // The status row.
            RowLayout {
                visible: column.logic.showsCodeBox
                spacing: 8
                Layout.fillWidth: true
                Rectangle {
                    objectName: "statusDot"
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: column.logic.dotReady ? "#34c759" : "#ff9500"
                }
                KitLabel {
                    objectName: "statusText"
                    text: column.logic.statusText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
            KitLabel {
                objectName: "countLine"
                visible: column.logic.showsCountLine
                text: column.logic.countLine
                color: QuorvelPalette.muted
            }
            KitLabel {
                objectName: "statusLine"
                visible: column.logic.showsStatusLine
                text: column.logic.statusLine
                color: QuorvelPalette.muted
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Button {
                    objectName: "newCodeButton"
                    visible: column.logic.showsNewCode
                    text: "New Code…"
                    onClicked: column.logic.beginNewCode()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "doneButton"
                    text: "Done"
                    highlighted: true
                    onClicked: column.logic.done()
                }
            }

            AlertDialog {
                id: confirmation
                objectName: "newCodeConfirmation"
                parent: sheet
                message: "Make a new pairing code?"
                informative: "iPhones paired with the current code stop syncing until you pair them again."
                buttons: ["New Code", "Cancel"]
                onChosen: index => column.logic.answerNewCode(index === 0)
            }
            Connections {
                target: column.logic
                function onChanged() {
                    if (column.logic.confirmNewCode && !confirmation.visible) confirmation.open()
                    else if (!column.logic.confirmNewCode && confirmation.visible) confirmation.close()
                }
            }
        }
    }
}
