import QtQuick
import Quorvel.AIBar

// Stands in for the edit view: the bar is made anew whenever `shown` turns on.
Item {
    id: host
    property bool shown: true
    Loader {
        objectName: "aiBarPlace"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        active: host.shown
        sourceComponent: AIBar {}
    }
}
