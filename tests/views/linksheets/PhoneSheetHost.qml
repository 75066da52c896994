import QtQuick
import Quorvel.Shell

// One phone sheet in its slot (the test names it), as the root view's sheet hosts it.
Item {
    id: root
    property int dismissals: 0
    SlotHost {
        objectName: "phoneSlot"
        anchors.fill: parent
        slotName: testSlot
        onDismissed: root.dismissals++
    }
}
