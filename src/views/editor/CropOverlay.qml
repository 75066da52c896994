import QtQuick
import Quorvel.Style
import Quorvel.Editor

// The crop tool's frame over the uncropped preview. The guides are drawn by one item and let
// the pointer through; nine invisible grips take the drags (each wider than its mark), each
// change handing the logic the total translation from the press point in the overlay's space.
// A grab taken away ends the drag like a release; the logic ends one still open when the tool
// goes away.
Item {
    id: overlay
    objectName: "cropOverlay"
    property rect imageRect
    property size imageSize
    property size originalPixelSize: Qt.size(-1, -1)
    readonly property alias logic: logic

    CropOverlayLogic {
        id: logic
        model: Env.model
        imageRect: overlay.imageRect
        imageSize: overlay.imageSize
        originalPixelSize: overlay.originalPixelSize
    }

    CropFrameItem {
        objectName: "cropGuides"
        anchors.fill: parent
        imageRect: logic.imageRect
        frame: logic.frame
    }

    Repeater {
        model: 9
        delegate: MouseArea {
            id: grip
            required property int index
            readonly property bool corner: logic.isCornerHandle(index)
            readonly property rect area: logic.gripRects[index]
            objectName: "cropGrip" + index
            x: area.x
            y: area.y
            width: area.width
            height: area.height
            z: corner ? 2 : (logic.isEdgeHandle(index) ? 1 : 0)
            hoverEnabled: true
            preventStealing: true
            property point pressAt
            property bool started: false

            HoverCursor {
                hovered: grip.containsMouse || grip.pressed
                cursorShape: logic.gripCursors[grip.index]
            }

            onPressed: (mouse) => {
                pressAt = mapToItem(overlay, mouse.x, mouse.y)
                started = false
            }
            onPositionChanged: (mouse) => {
                if (!pressed) return
                const p = mapToItem(overlay, mouse.x, mouse.y)
                const tx = p.x - pressAt.x
                const ty = p.y - pressAt.y
                if (!started && Math.hypot(tx, ty) < 1) return
                started = true
                logic.dragChanged(index, tx, ty)
            }
            onReleased: finish()
            onCanceled: finish()
            function finish() {
                if (!started) return
                started = false
                logic.dragEnded()
            }
        }
    }

    GlassCapsule {
        objectName: "cropReadout"
        readonly property point centre: logic.readoutCenter
        width: readoutText.implicitWidth + 24
        height: readoutText.implicitHeight + 10
        x: centre.x - width / 2
        y: centre.y - height / 2
        opacity: logic.readoutShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: logic.readoutAnimated
            NumberAnimation { duration: logic.straightenVisible ? 120 : 200; easing.type: Easing.OutQuad }
        }
        KitLabel {
            id: readoutText
            objectName: "cropReadoutText"
            anchors.centerIn: parent
            text: logic.readoutShown ? logic.readoutText : ""
            font.family: "monospace"
            font.pixelSize: 11
            color: QuorvelPalette.paper
        }
    }
}
