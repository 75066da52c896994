import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library

// The loupe: one photo as a framed print on the dark stage, previous and next at its edges,
// and under it the culling bar for that photo: pick and reject, rating dots, label swatches,
// the look's name with the exposure summary, and "Edit (E)". Every decision is the logic's.
Item {
    id: loupe
    objectName: "loupeView"
    readonly property LoupeLogic logic: LoupeLogic { model: Env.model }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: stage
            objectName: "loupeStage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Rectangle { anchors.fill: parent; color: QuorvelPalette.well }

            PrintFrame {
                id: print
                objectName: "loupePrint"
                visible: loupe.logic.hasPhoto
                readonly property size fitted: loupe.logic.printSize(stage.width, stage.height, loupe.logic.aspect)
                anchors.centerIn: parent
                width: fitted.width
                height: fitted.height
                border: 4
                ThumbnailImage {
                    objectName: "loupeThumbnail"
                    fillMode: ThumbnailImage.Fit
                    width: Math.max(0, print.width - 8)
                    height: Math.max(0, print.height - 8)
                    model: Env.model
                    photoID: loupe.logic.photoID
                    maxPixel: 1600
                }
                // A click ends any text editing; a double click edits.
                TapHandler {
                    objectName: "loupePrintTap"
                    onTapped: print.forceActiveFocus(Qt.MouseFocusReason)
                    onDoubleTapped: loupe.logic.edit()
                }
                PhotoContextMenuArea { anchors.fill: parent; photoID: loupe.logic.photoID }
            }

            LoupeStepButton {
                objectName: "loupePrevious"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.left"
                onClicked: loupe.logic.previous()
            }
            LoupeStepButton {
                objectName: "loupeNext"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.right"
                onClicked: loupe.logic.next()
            }
        }

        Hairline { visible: loupe.logic.hasPhoto; Layout.fillWidth: true }

        Rectangle {
            objectName: "loupeBar"
            visible: loupe.logic.hasPhoto
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            color: QuorvelPalette.raised

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 16

                Row {
                    spacing: 6
                    BarButton {
                        objectName: "loupePick"
                        text: "Pick"
                        symbol: "flag.fill"
                        tint: loupe.logic.picked ? QuorvelPalette.amber : QuorvelPalette.paper
                        onClicked: loupe.logic.togglePick()
                    }
                    BarButton {
                        objectName: "loupeReject"
                        text: "Reject"
                        symbol: "xmark"
                        tint: loupe.logic.rejected ? QuorvelPalette.brick : QuorvelPalette.paper
                        onClicked: loupe.logic.toggleReject()
                    }
                }

                InteractiveStarDots {
                    objectName: "loupeDots"
                    dotName: "loupeDot"
                    rating: loupe.logic.rating
                    onRate: newRating => loupe.logic.rate(newRating)
                }

                Row {
                    objectName: "loupeSwatches"
                    spacing: 5
                    Repeater {
                        model: loupe.logic.swatchNames
                        Item {
                            objectName: "loupeSwatch" + (index + 1)
                            readonly property bool ringed: loupe.logic.colorLabel === index + 1
                            width: 13
                            height: 13
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData
                            QuorvelToolTip {
                                text: modelData
                                visible: swatchMouse.containsMouse
                                delay: 600
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: 9
                                height: 9
                                radius: 4.5
                                color: QuorvelPalette.labelColor(index + 1)
                            }
                            Rectangle {
                                objectName: "swatchRing"
                                visible: parent.ringed
                                anchors.centerIn: parent
                                width: 13
                                height: 13
                                radius: 6.5
                                color: "transparent"
                                border.width: 1.5
                                border.color: QuorvelPalette.paper
                            }
                            MouseArea {
                                id: swatchMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: loupe.logic.chooseSwatch(index + 1)
                            }
                        }
                    }
                }

                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }

                Row {
                    spacing: 8
                    KitLabel {
                        objectName: "loupeLookName"
                        text: loupe.logic.lookName
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitLabel {
                        objectName: "loupeExposure"
                        visible: loupe.logic.exposureSummary !== ""
                        text: loupe.logic.exposureSummary
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: QuorvelPalette.muted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                BarButton {
                    objectName: "loupeEdit"
                    text: "Edit (E)"
                    prominent: true
                    onClicked: loupe.logic.edit()
                }
            }
        }
    }
}
