import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style

// Every alert of the program: a message, an informative line and its buttons (the first is
// the default). With `showsTextField` it also holds a one-line field (for naming), started
// from `fieldText`; Enter in the field presses the default button. `chosen(index)` reports
// the button pressed; `fieldText` then holds what was typed.
Dialog {
    id: alert
    // Counted open in its window while shown (the single-key shortcuts stand aside).
    readonly property OpenCounter openCounter: OpenCounter { open: alert.visible; item: alert.parent }
    property string message
    property string informative
    property var buttons: []
    property bool showsTextField: false
    property string fieldText
    property string placeholderText
    signal chosen(int index)
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    padding: 20
    background: Rectangle { color: QuorvelPalette.raised; border.color: QuorvelPalette.hairline; radius: 10 }

    function choose(index) {
        alert.close()
        alert.chosen(index)
    }
    onOpened: if (showsTextField) { field.forceActiveFocus(); field.selectAll() }

    contentItem: ColumnLayout {
        spacing: 10
        KitLabel { objectName: "alertMessage"; text: alert.message; font.weight: Font.DemiBold; Layout.maximumWidth: 360 }
        KitLabel { objectName: "alertInformative"; text: alert.informative; color: QuorvelPalette.muted; wrapMode: Text.Wrap; Layout.maximumWidth: 360 }
        TextField {
            id: field
            objectName: "alertField"
            visible: alert.showsTextField
            text: alert.fieldText
            onTextEdited: alert.fieldText = text
            placeholderText: alert.placeholderText
            font.family: "Inter"
            font.pixelSize: 13
            color: QuorvelPalette.paper
            selectByMouse: true
            Layout.fillWidth: true
            Layout.preferredWidth: 300
            background: Rectangle { color: QuorvelPalette.control; border.color: field.activeFocus ? QuorvelPalette.amber : QuorvelPalette.hairline; radius: 5 }
            onAccepted: if (alert.buttons.length > 0) alert.choose(0)
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: alert.buttons
                Button {
                    objectName: "alertButton" + index
                    text: modelData
                    highlighted: index === 0
                    onClicked: alert.choose(index)
                }
            }
        }
    }
}
