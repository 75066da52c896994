import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style

// Every alert of the program: a message, an informative line and its buttons (the first is
// the default). `chosen(index)` reports the button pressed.
Dialog {
    id: alert
    property string message
    property string informative
    property var buttons: []
    signal chosen(int index)
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    padding: 20
    background: Rectangle { color: QuorvelPalette.raised; border.color: QuorvelPalette.hairline; radius: 10 }
    contentItem: ColumnLayout {
        spacing: 10
        KitLabel { objectName: "alertMessage"; text: alert.message; font.weight: Font.DemiBold; Layout.maximumWidth: 360 }
        KitLabel { objectName: "alertInformative"; text: alert.informative; color: QuorvelPalette.muted; wrapMode: Text.Wrap; Layout.maximumWidth: 360 }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: alert.buttons
                Button {
                    objectName: "alertButton" + index
                    text: modelData
                    highlighted: index === 0
                    onClicked: { alert.close(); alert.chosen(index) }
                }
            }
        }
    }
}
