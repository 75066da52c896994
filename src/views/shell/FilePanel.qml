import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Shell

// The open and save panel: the request's message at the top, places, a path field and one
// folder's listing; the request's prompt on the confirm button. Every rule is in `panel`.
Sheet {
    id: sheet
    required property FilePanelSession panel
    closesOnEscape: true
    onClosed: panel.cancel()

    contentItem: ColumnLayout {
        spacing: 10
        implicitWidth: 620

        KitLabel {
            objectName: "filePanelMessage"
            text: sheet.panel.message
            visible: text.length > 0
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Button { objectName: "filePanelUp"; text: "\u2191"; onClicked: sheet.panel.goUp() }
            TextField {
                id: pathField
                objectName: "filePanelPath"
                text: sheet.panel.listing.folder
                Layout.fillWidth: true
                onAccepted: if (!sheet.panel.openPath(text)) text = Qt.binding(() => sheet.panel.listing.folder)
            }
        }
        KitLabel {
            objectName: "filePanelError"
            text: sheet.panel.listing.error
            visible: text.length > 0
            color: QuorvelPalette.amber
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.preferredHeight: 300
            ListView {
                objectName: "filePanelPlaces"
                model: sheet.panel.places
                Layout.preferredWidth: 120
                Layout.fillHeight: true
                delegate: ItemDelegate {
                    width: ListView.view.width
                    text: modelData
                    onClicked: sheet.panel.openPlace(index)
                }
            }
            Rectangle {
                color: QuorvelPalette.well
                radius: 6
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    id: list
                    objectName: "filePanelList"
                    anchors.fill: parent
                    anchors.margins: 4
                    clip: true
                    model: sheet.panel.listing
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property string name
                        required property bool isFolder
                        readonly property bool selected: sheet.panel.selectedRows.indexOf(index) >= 0
                        objectName: "filePanelRow:" + name
                        width: ListView.view.width
                        height: 26
                        radius: 4
                        color: selected ? QuorvelPalette.control : "transparent"
                        opacity: isFolder || sheet.panel.isChoosable(index) ? 1 : 0.45
                        KitLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            text: (row.isFolder ? "\u25B8 " : "") + row.name
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: (mouse) => sheet.panel.clickRow(row.index, (mouse.modifiers & Qt.ControlModifier) !== 0)
                            onDoubleClicked: sheet.panel.activateRow(row.index)
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: sheet.panel.saving
            spacing: 6
            KitLabel { text: "Save As:" }
            TextField {
                objectName: "filePanelName"
                text: sheet.panel.name
                Layout.fillWidth: true
                onTextEdited: sheet.panel.name = text
                onAccepted: sheet.panel.confirm()
            }
        }
        RowLayout {
            visible: sheet.panel.replaceQuestion.length > 0
            spacing: 8
            KitLabel { objectName: "filePanelReplace"; text: sheet.panel.replaceQuestion; Layout.fillWidth: true; wrapMode: Text.Wrap }
            Button { objectName: "filePanelKeep"; text: "Cancel"; onClicked: sheet.panel.answerReplace(false) }
            Button { objectName: "filePanelReplaceButton"; text: "Replace"; onClicked: sheet.panel.answerReplace(true) }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button { objectName: "filePanelCancel"; text: "Cancel"; onClicked: sheet.panel.cancel() }
            Button {
                objectName: "filePanelConfirm"
                text: sheet.panel.confirmTitle
                highlighted: true
                enabled: sheet.panel.canConfirm && sheet.panel.replaceQuestion.length === 0
                onClicked: sheet.panel.confirm()
            }
        }
    }

    Connections {
        target: sheet.panel
        function onFinished() { sheet.close() }
    }
}
