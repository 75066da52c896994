import QtQuick
import Quorvel.Style
import Quorvel.Editor

// The heal overlay over the displayed photo while the heal tool owns the canvas: the stored
// spots' outlines, the brush ring, the stroke's marks, the pointer input over `imageRect` and the error capsule. All
// decisions are HealOverlayLogic's; going away cancels its heal.
Item {
    id: overlay
    objectName: "healOverlay"
    property rect imageRect: Qt.rect(0, 0, 0, 0)
    property string photoID
    readonly property alias logic: logic

    HealOverlayLogic {
        id: logic
        model: Env.model
        photoID: overlay.photoID
        imageRect: overlay.imageRect
    }

    Item {
        objectName: "healLayer"
        x: overlay.imageRect.x
        y: overlay.imageRect.y
        width: overlay.imageRect.width
        height: overlay.imageRect.height

        HealMarksItem {
            objectName: "healMarks"
            anchors.fill: parent
            logic: logic
        }
        // A click is a one-point stroke: the press adds the first point, moves and the
        // release add more, and the release starts the heal.
        MouseArea {
            objectName: "healInput"
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true
            enabled: logic.inputEnabled
            onPressed: (mouse) => logic.press(mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                if (pressed) logic.move(mouse.x, mouse.y)
                else logic.hover(mouse.x, mouse.y)
            }
            onReleased: (mouse) => logic.release(mouse.x, mouse.y)
            onExited: logic.hoverLeft()
        }
    }

    GlassCapsule {
        objectName: "healError"
        visible: logic.errorMessage !== ""
        width: errorText.implicitWidth + 24
        height: errorText.implicitHeight + 12
        x: overlay.imageRect.x + overlay.imageRect.width / 2 - width / 2
        y: overlay.imageRect.y + 26 - height / 2
        // The message may name a file: plain text only.
        KitLabel {
            id: errorText
            objectName: "healErrorText"
            anchors.centerIn: parent
            text: logic.errorMessage
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.paper
        }
    }
}
