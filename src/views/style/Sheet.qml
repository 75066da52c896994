import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every sheet of the program: modal over its window, on the background colour. Escape closes
// it unless the owner sets `closesOnEscape` false while work runs.
Popup {
    id: sheet
    property bool closesOnEscape: true
    modal: true
    anchors.centerIn: parent
    padding: 20
    closePolicy: closesOnEscape ? Popup.CloseOnEscape : Popup.NoAutoClose
    background: Rectangle { color: QuorvelPalette.background; border.color: QuorvelPalette.hairline; radius: 10 }
}
