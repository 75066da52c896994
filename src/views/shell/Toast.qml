import QtQuick
import Quorvel.Style
import Quorvel.Shell

// The model's short status text in a glass capsule 20 px above the bottom edge. It comes up
// from the edge and fades in, and leaves the same way, over 0.2 s; the controller clears the
// message after 2.5 s.
Item {
    id: toast
    objectName: "toast"
    readonly property ToastController controller: ToastController { objectName: "toastController"; model: Env.model }
    implicitHeight: capsule.height + 20
    clip: true

    GlassCapsule {
        id: capsule
        objectName: "toastCapsule"
        anchors.horizontalCenter: parent.horizontalCenter
        width: label.implicitWidth + 32
        height: label.implicitHeight + 18
        y: toast.controller.shown ? toast.height - height - 20 : toast.height
        opacity: toast.controller.shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        KitLabel {
            id: label
            objectName: "toastText"
            anchors.centerIn: parent
            text: toast.controller.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
