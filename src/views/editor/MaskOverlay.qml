import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Editor

// The selected mask over the photo: its tint stretched over the image rectangle, the status
// pill, and for a linear gradient in the masks tool the drag surface, the dashed line and the
// two handles. Only the drag surface takes the pointer. Placed by the canvas stage's mask
// place, which gives photoID, imageRect and imageSize. All decisions are MaskOverlayLogic's.
Item {
    id: overlay
    objectName: "maskOverlay"
    property var model: Env.model
    property string photoID: parent && parent.photoID !== undefined ? parent.photoID : ""
    property rect imageRect: parent && parent.imageRect !== undefined ? parent.imageRect : Qt.rect(0, 0, 0, 0)
    property size imageSize: parent && parent.imageSize !== undefined ? parent.imageSize : Qt.size(0, 0)
    readonly property alias logic: logic
    anchors.fill: parent

    MaskOverlayLogic {
        id: logic
        model: overlay.model
        photoID: overlay.photoID
        imageRect: overlay.imageRect
        imageSize: overlay.imageSize
    }
    // Going away needs no call: the logic's destructor ends a drag and stops the render.
    Component.onCompleted: logic.appear()

    PreviewImageItem {
        objectName: "maskTint"
        visible: logic.show && logic.hasTint
        x: overlay.imageRect.x
        y: overlay.imageRect.y
        width: overlay.imageRect.width
        height: overlay.imageRect.height
        maskOverlay: logic
    }

    GlassCapsule {
        objectName: "maskStatusPill"
        visible: logic.showsPill
        width: pillRow.implicitWidth + 24
        height: pillRow.implicitHeight + 12
        x: overlay.imageRect.x + overlay.imageRect.width / 2 - width / 2
        y: overlay.imageRect.y + 26 - height / 2
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                objectName: "maskSpinner"
                visible: logic.isLoading
                running: visible
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            KitLabel {
                objectName: "maskStatusText"
                visible: logic.statusMessage !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: logic.statusMessage
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: QuorvelPalette.paper
            }
        }
    }

    Item {
        objectName: "maskDragSurface"
        visible: logic.showsGradientHandles
        enabled: visible
        x: overlay.imageRect.x
        y: overlay.imageRect.y
        width: overlay.imageRect.width
        height: overlay.imageRect.height
        // A drag starts after 1 point; positions are the surface's own (imageRect's top-left).
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            property point pressAt
            property bool dragging: false
            onPressed: (mouse) => {
                pressAt = Qt.point(mouse.x, mouse.y)
                dragging = false
            }
            onPositionChanged: (mouse) => {
                if (!dragging && Math.hypot(mouse.x - pressAt.x, mouse.y - pressAt.y) < 1) return
                dragging = true
                logic.gradientDragChanged(pressAt.x, pressAt.y, mouse.x, mouse.y)
            }
            onReleased: logic.gradientDragEnded()
            onCanceled: logic.gradientDragEnded()
        }
    }

    GradientHandlesItem {
        objectName: "maskGradientHandles"
        visible: logic.showsGradientHandles
        anchors.fill: parent
        start: logic.startPoint
        end: logic.endPoint
        lineColor: Qt.rgba(QuorvelPalette.paperBright.r, QuorvelPalette.paperBright.g, QuorvelPalette.paperBright.b, 0.9)
        startFill: QuorvelPalette.amber
        endFill: Qt.rgba(QuorvelPalette.background.r, QuorvelPalette.background.g, QuorvelPalette.background.b, 0.85)
        ringColor: QuorvelPalette.paperBright
    }
}
