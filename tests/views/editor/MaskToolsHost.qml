import QtQuick
import Quorvel.Style
import Quorvel.Editor

// The mask panel beside a 600 x 400 stand-in of the canvas stage whose mask place holds the
// overlay, both on the test's photo (context property testPhotoID).
Rectangle {
    color: QuorvelPalette.panel

    MaskControls {
        x: 10
        y: 10
        width: 280
        photoID: testPhotoID
    }

    Rectangle {
        objectName: "stageStandIn"
        x: 300
        y: 40
        width: 600
        height: 400
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#3a4a5a" }
            GradientStop { position: 1; color: "#8a7a5a" }
        }
        Item {
            objectName: "maskOverlayPlace"
            anchors.fill: parent
            property string photoID: testPhotoID
            property rect imageRect: Qt.rect(0, 0, 600, 400)
            property size imageSize: Qt.size(3000, 2000)
            MaskOverlay { }
        }
    }
}
