import QtQuick
import Quorvel.Shell

// The export sheet in its slot, as the root view's sheet hosts it, with the test's photo ids.
Item {
    id: root
    property int dismissals: 0
    SlotHost {
        objectName: "exportSlot"
        anchors.fill: parent
        slotName: "ExportSheet"
        argument: testIDs
        onDismissed: root.dismissals++
    }
}
