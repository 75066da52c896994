import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// One sheet of the main window: open while `shown` holds, its content a named slot. However it
// closes (Escape, the content's dismiss()), `closedByUser()` tells the owner to write its
// presenting state back. A new `identity` while open rebuilds the content.
Sheet {
    id: sheet
    property bool shown: false
    property string slotName
    property string identity
    property var argument
    // Read as the content is built (the export sheet's targets).
    property var argumentAtOpen: null
    signal closedByUser()
    closesOnEscape: content.item ? content.item.dismissible : true

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onAboutToShow: if (argumentAtOpen) argument = argumentAtOpen()
    onClosed: if (shown) closedByUser()
    onIdentityChanged: if (opened) { content.active = false; content.active = true }

    contentItem: Item {
        implicitWidth: content.item ? Math.max(content.item.implicitWidth, 420) : 420
        implicitHeight: content.item ? Math.max(content.item.implicitHeight, 240) : 240
        Loader {
            id: content
            anchors.fill: parent
            active: sheet.visible
            sourceComponent: SlotHost {
                slotName: sheet.slotName
                argument: sheet.argument
                onDismissed: sheet.close()
            }
        }
    }
}
