import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every sheet of the program: modal over its window, on the background colour. Escape closes
// it unless the owner sets `closesOnEscape` false while work runs.
Popup {
    id: sheet
    // Counted open in its window while shown (the single-key shortcuts stand aside).
    readonly property OpenCounter openCounter: OpenCounter { open: sheet.visible; item: sheet.parent }
    property bool closesOnEscape: true
    modal: true
    // Takes the keys while open, so Escape reaches it.
    focus: true
    anchors.centerIn: parent
    padding: 20
    closePolicy: closesOnEscape ? Popup.CloseOnEscape : Popup.NoAutoClose
    background: Rectangle { color: QuorvelPalette.background; border.color: QuorvelPalette.hairline; radius: 10 }
}
