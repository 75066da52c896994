import QtQuick
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Editor

// The photo canvas: one instance while a photo is active; a change of photo only sets
// `photoID`. The layers follow the stage (Quorvel.Editor's CanvasStage): the placeholder
// thumbnail until the first draft, the draft at `imageRect`, the split comparison with its
// handle, the clipping overlay, the gesture surface, the tool overlay places and the failure.
PhotoCanvasCore {
    id: root
    objectName: "photoCanvas"
    model: Env.model
    clip: true
    readonly property var st: root.stage
    readonly property rect imageRect: st ? st.imageRect : Qt.rect(0, 0, 0, 0)
    // Set for one short while by a double click or a pinch's end: the drawn rectangle eases.
    property bool easing: false

    function ease() {
        root.easing = true
        easeEnd.restart()
    }
    // Ends the easing only once the animations have run their course: turning a Behavior off
    // mid-flight would leave the rectangle where the animation stopped.
    Timer {
        id: easeEnd
        interval: 220
        onTriggered: {
            if (easeX.running || easeY.running || easeW.running || easeH.running) restart()
            else root.easing = false
        }
    }

    Rectangle { anchors.fill: parent; color: QuorvelPalette.well }

    ThumbnailImage {
        objectName: "canvasPlaceholder"
        fillMode: ThumbnailImage.Fit
        visible: !(root.st && root.st.hasDraft)
        anchors.fill: parent
        anchors.margins: 32
        model: Env.model
        photoID: root.photoID
        maxPixel: 512
    }

    Item {
        id: stageItem
        objectName: "canvasStage"
        anchors.fill: parent
        visible: root.st ? root.st.hasDraft && !root.st.sideBySideActive : false

        Item {
            id: drawn
            x: root.imageRect.x
            y: root.imageRect.y
            width: root.imageRect.width
            height: root.imageRect.height
            Behavior on x { enabled: root.easing; NumberAnimation { id: easeX; duration: 200; easing.type: Easing.OutCubic } }
            Behavior on y { enabled: root.easing; NumberAnimation { id: easeY; duration: 200; easing.type: Easing.OutCubic } }
            Behavior on width { enabled: root.easing; NumberAnimation { id: easeW; duration: 200; easing.type: Easing.OutCubic } }
            Behavior on height { enabled: root.easing; NumberAnimation { id: easeH; duration: 200; easing.type: Easing.OutCubic } }
            PreviewImageItem {
                objectName: "canvasDraft"
                anchors.fill: parent
                canvas: root.canvas
            }
        }

        // The split comparison: the before draft left of the line.
        Item {
            objectName: "splitGroup"
            anchors.fill: parent
            visible: root.st ? root.st.splitActive : false
            Item {
                x: 0
                y: 0
                width: Math.max(root.st ? root.st.splitX : 0, 0)
                height: parent.height
                clip: true
                PreviewImageItem {
                    objectName: "canvasBefore"
                    x: drawn.x
                    y: drawn.y
                    width: drawn.width
                    height: drawn.height
                    canvas: root.canvas
                    before: true
                }
            }
            Rectangle {
                width: 1.5
                height: root.imageRect.height
                x: (root.st ? root.st.splitX : 0) - width / 2
                y: root.imageRect.y
                color: Qt.rgba(QuorvelPalette.paperBright.r, QuorvelPalette.paperBright.g, QuorvelPalette.paperBright.b, 0.92)
            }
            Item {
                width: Math.max(root.imageRect.width - 20, 120)
                height: beforePill.height
                x: root.imageRect.x + root.imageRect.width / 2 - width / 2
                y: root.imageRect.y + 22 - height / 2
                CanvasPill { id: beforePill; text: "Before" }
                CanvasPill { anchors.right: parent.right; text: "After" }
            }
            Rectangle {
                objectName: "splitHandle"
                width: 28
                height: 28
                radius: 14
                x: (root.st ? root.st.splitX : 0) - 14
                y: root.imageRect.y + root.imageRect.height / 2 - 14
                color: QuorvelPalette.paperBright
                Symbol { anchors.centerIn: parent; name: "arrow.left.and.right"; size: 12; color: QuorvelPalette.umber }
                // The kit's cursor stack gives the left-right resize cursor while hovered.
                HoverCursor { cursorShape: Qt.SizeHorCursor; hovered: handleArea.containsMouse }
                MouseArea {
                    id: handleArea
                    anchors.fill: parent
                    hoverEnabled: true
                    preventStealing: true
                    // Starts at once; positions read in the stage's space.
                    onPressed: (mouse) => root.st.dragSplit(mapToItem(stageItem, mouse.x, mouse.y).x)
                    onPositionChanged: (mouse) => root.st.dragSplit(mapToItem(stageItem, mouse.x, mouse.y).x)
                }
            }
        }

        // Stretched over the drawn picture; takes no mouse input.
        PreviewImageItem {
            objectName: "canvasClipping"
            x: drawn.x
            y: drawn.y
            width: drawn.width
            height: drawn.height
            visible: root.st ? root.st.clippingOverlay : false
            canvas: root.canvas
            clippingOverlay: true
        }

        Item {
            objectName: "gestureSurface"
            anchors.fill: parent
            visible: root.st ? root.st.gestureSurface : false
            enabled: visible
            PinchHandler {
                target: null
                onScaleChanged: if (active) root.st.pinchChanged(scale)
                onActiveChanged: if (!active) {
                    root.ease()
                    root.st.pinchEnded()
                }
            }
            // The mouse: a double click, Ctrl+wheel as a whole pinch per event, and a pan drag
            // that starts after 2 points.
            MouseArea {
                objectName: "panArea"
                anchors.fill: parent
                property point pressAt
                property bool panning: false
                onPressed: (mouse) => {
                    // The picture takes the keyboard back from any text field.
                    root.forceActiveFocus(Qt.MouseFocusReason)
                    pressAt = Qt.point(mouse.x, mouse.y)
                    panning = false
                }
                onPositionChanged: (mouse) => {
                    const dx = mouse.x - pressAt.x
                    const dy = mouse.y - pressAt.y
                    if (!panning && Math.hypot(dx, dy) < 2) return
                    panning = true
                    root.st.panChanged(dx, dy)
                }
                onReleased: root.st.panEnded()
                onCanceled: root.st.panEnded()
                onDoubleClicked: {
                    root.ease()
                    root.st.doubleClick()
                }
                onWheel: (wheel) => {
                    if (!(wheel.modifiers & Qt.ControlModifier)) {
                        wheel.accepted = false
                        return
                    }
                    root.ease()
                    root.st.wheelZoom(wheel.angleDelta.y)
                }
            }
        }

        // The places the crop, mask and heal overlays fill; each gets the stage's geometry.
        Loader {
            id: cropPlace
            objectName: "cropOverlayPlace"
            anchors.fill: parent
            active: root.st ? root.st.toolOverlay === "crop" : false
            property rect imageRect: root.imageRect
            property size imageSize: root.st ? root.st.imageSize : Qt.size(0, 0)
            property size originalPixelSize: root.st ? root.st.originalPixelSize : Qt.size(-1, -1)
            sourceComponent: CropOverlay {
                imageRect: cropPlace.imageRect
                imageSize: cropPlace.imageSize
                originalPixelSize: cropPlace.originalPixelSize
            }
        }
        Loader {
            objectName: "maskOverlayPlace"
            anchors.fill: parent
            active: root.st ? root.st.toolOverlay === "masks" : false
            source: "MaskOverlay.qml"
            property string photoID: root.photoID
            property rect imageRect: root.imageRect
            property size imageSize: root.st ? root.st.imageSize : Qt.size(0, 0)
        }
        Loader {
            id: healPlace
            objectName: "healOverlayPlace"
            anchors.fill: parent
            active: root.st ? root.st.toolOverlay === "heal" : false
            property rect imageRect: root.imageRect
            sourceComponent: HealOverlay {
                imageRect: healPlace.imageRect
                photoID: root.photoID
            }
        }
    }

    // The side-by-side comparison in the stage's place.
    CanvasComparison { id: comparison; canvas: root.canvas }
    CanvasSideBySide {
        anchors.fill: parent
        visible: root.st ? root.st.hasDraft && root.st.sideBySideActive : false
        canvas: root.canvas
        comparison: comparison
    }

    GlassCapsule {
        objectName: "canvasFailure"
        visible: root.canvas ? root.canvas.failure !== "" : false
        anchors.centerIn: parent
        width: failureText.implicitWidth + 28
        height: failureText.implicitHeight + 16
        KitLabel {
            id: failureText
            anchors.centerIn: parent
            text: root.canvas ? root.canvas.failure : ""
            font.pixelSize: 12
            font.weight: Font.Medium
            color: QuorvelPalette.paper
        }
    }
    // Over the content: the status pills and the HUD.
    CanvasStatusPills { anchors.fill: parent; comparison: comparison }
    CanvasHUD {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
    }
}
