import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library

// One half of the compare view: the caption (title, file name, flag mark, stars), the print
// in a scroll area that zooms with the other pane, and the look's name with the exposure and
// sharpness. Without a photo only the prompt shows. Clicks go to the logic.
Item {
    id: pane
    required property CompareLogic logic
    // The logic's pane map: empty without a photo.
    required property var info
    // The right-hand pane: titled "CANDIDATE" and muted; a click selects its photo.
    property bool candidate: false
    readonly property bool hasPhoto: info.id !== undefined

    KitLabel {
        objectName: pane.objectName + "Empty"
        visible: !pane.hasPhoto
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "Select another photo to compare"
        font.family: "serif"
        font.italic: true
        font.pixelSize: 18
        color: QuorvelPalette.muted
    }

    ColumnLayout {
        visible: pane.hasPhoto
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 10
            spacing: 8
            KitLabel {
                text: pane.candidate ? "CANDIDATE" : "SELECT"
                font.family: "monospace"
                font.pixelSize: 10  // 9.5 rounded: pixel sizes are whole
                font.letterSpacing: 1.4
                color: pane.candidate ? QuorvelPalette.muted : QuorvelPalette.amber
            }
            KitLabel {
                objectName: pane.objectName + "Filename"
                Layout.fillWidth: true
                text: pane.info.filename ?? ""
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.family: "monospace"
                font.pixelSize: 11
            }
            Symbol {
                objectName: pane.objectName + "FlagMark"
                visible: pane.info.flag === "pick" || pane.info.flag === "reject"
                name: pane.info.flag === "reject" ? "xmark.circle.fill" : "flag.fill"
                size: 10
                color: pane.info.flag === "reject" ? QuorvelPalette.brick : QuorvelPalette.amber
            }
            Stars {
                objectName: pane.objectName + "Stars"
                rating: pane.info.rating ?? 0
                size: 9
            }
        }

        Flickable {
            id: picture
            objectName: pane.objectName + "Picture"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            readonly property size printSize: pane.logic.printSize(width, height, pane.info.aspect ?? 4 / 3,
                                                                            pane.logic.syncedZoom)
            contentWidth: Math.max(width, printSize.width + 24)
            contentHeight: Math.max(height, printSize.height + 24)

            Item {
                width: picture.contentWidth
                height: picture.contentHeight

                PrintFrame {
                    id: print
                    objectName: pane.objectName + "Print"
                    anchors.centerIn: parent
                    width: picture.printSize.width
                    height: picture.printSize.height
                    border: 3
                    ThumbnailImage {
                        objectName: pane.objectName + "Thumbnail"
                        width: Math.max(0, print.width - 6)
                        height: Math.max(0, print.height - 6)
                        model: Env.model
                        photoID: pane.info.id ?? ""
                        maxPixel: 1400
                    }
                }
                // The whole picture area takes clicks, not only the print; a click ends any text
                // editing.
                TapHandler {
                    id: tap
                    onTapped: {
                        pane.forceActiveFocus(Qt.MouseFocusReason)
                        pane.logic.tapPane(pane.candidate, pane.info.id ?? "", tap.tapCount)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 10
            spacing: 10
            KitLabel {
                text: pane.info.lookName ?? ""
                font.family: "serif"
                font.italic: true
                font.pixelSize: 13
            }
            KitLabel {
                visible: text !== ""
                text: pane.info.exposureSummary ?? ""
                font.family: "monospace"
                font.pixelSize: 10
                color: QuorvelPalette.muted
            }
            Item { Layout.fillWidth: true }
            KitLabel {
                objectName: pane.objectName + "Sharpness"
                visible: text !== ""
                text: pane.info.sharpnessText ?? ""
                font.family: "monospace"
                font.pixelSize: 10
                color: QuorvelPalette.muted
            }
        }
    }
}
