import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Library

// The inspector column of the library: always the active photo, never the selection as a
// whole. The histogram on top, then one scrolling column with the header (framed thumbnail,
// name and badge, the virtual-copy line, the metadata rows, the location and its buttons) and
// the sections below it (InfoSections). Every decision is InfoPanelState's; all texts are plain.
Item {
    id: panel
    objectName: "infoPanel"
    readonly property InfoPanelState info: InfoPanelState { model: Env.model }

    Rectangle { anchors.fill: parent; color: QuorvelPalette.panel }

    ColumnLayout {
        objectName: "infoEmpty"
        visible: panel.info.empty
        anchors.centerIn: parent
        spacing: 10
        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "info.circle"
            size: 26
            color: QuorvelPalette.muted
            font.weight: Font.ExtraLight
        }
        KitLabel {
            Layout.alignment: Qt.AlignHCenter
            text: "Select a photo"
            font.family: "serif"
            font.italic: true
            font.pixelSize: 18
            color: QuorvelPalette.muted
        }
    }

    ColumnLayout {
        visible: !panel.info.empty
        anchors.fill: parent
        spacing: 0

        HistogramView {
            objectName: "infoHistogram"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 12
            Layout.bottomMargin: 10
            compact: true
            histogram: panel.info.histogram
        }

        Hairline { Layout.fillWidth: true }

        Flickable {
            id: flick
            objectName: "infoScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            Column {
                id: column
                x: 14
                y: 14
                width: flick.width - 28
                spacing: 16

                Column {
                    objectName: "infoHeader"
                    width: parent.width
                    spacing: 10

                    // The framed picture, centred, at the photo's aspect, at most 156 high.
                    Item {
                        width: parent.width
                        height: print.height
                        PrintFrame {
                            id: print
                            objectName: "infoPrint"
                            readonly property real pictureHeight: Math.max(0, Math.min(156, (parent.width - 6) / panel.info.aspect))
                            anchors.horizontalCenter: parent.horizontalCenter
                            border: 3
                            width: pictureHeight * panel.info.aspect + 6
                            height: pictureHeight + 6
                            ThumbnailImage {
                                objectName: "infoThumbnail"
                                fillMode: ThumbnailImage.Fill
                                width: print.pictureHeight * panel.info.aspect
                                height: print.pictureHeight
                                clip: true
                                model: Env.model
                                photoID: panel.info.photoID
                                maxPixel: 640
                            }
                        }
                    }

                    RowLayout {
                        width: parent.width
                        spacing: 6
                        KitLabel {
                            objectName: "infoFilename"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            text: panel.info.filename
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        Rectangle {
                            objectName: "infoBadge"
                            Layout.leftMargin: 4
                            implicitWidth: badgeText.implicitWidth + 12
                            implicitHeight: badgeText.implicitHeight + 4
                            radius: 4
                            color: QuorvelPalette.control
                            KitLabel {
                                id: badgeText
                                objectName: "infoBadgeText"
                                anchors.centerIn: parent
                                text: panel.info.badge
                                font.family: "monospace"
                                font.pixelSize: 10
                                color: panel.info.badgeAmber ? QuorvelPalette.amber : QuorvelPalette.muted
                            }
                        }
                    }

                    SymbolLabel {
                        objectName: "infoCopyLine"
                        visible: panel.info.copyLine !== ""
                        title: panel.info.copyLine
                        symbol: "doc.on.doc"
                        pixelSize: 11
                        fontWeight: Font.Medium
                        color: QuorvelPalette.amber
                    }

                    Column {
                        objectName: "infoRows"
                        width: parent.width
                        spacing: 5
                        Repeater {
                            model: panel.info.rows
                            RowLayout {
                                required property var modelData
                                objectName: "infoRow" + modelData.title
                                width: parent.width
                                spacing: 8
                                KitLabel {
                                    Layout.preferredWidth: 66
                                    Layout.alignment: Qt.AlignTop
                                    text: modelData.title
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    color: QuorvelPalette.muted
                                }
                                KitLabel {
                                    objectName: "value"
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    text: modelData.value
                                    font.family: modelData.monospaced ? "monospace" : "Inter"
                                    font.pixelSize: modelData.monospaced ? 10 : 11
                                    font.weight: modelData.monospaced ? Font.Normal : Font.Medium
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                }
                            }
                        }
                    }

                    Column {
                        objectName: "infoLocation"
                        width: parent.width
                        topPadding: 2
                        spacing: 6
                        KitLabel {
                            objectName: "infoPath"
                            width: parent.width
                            text: panel.info.path
                            font.family: "monospace"
                            font.pixelSize: 10
                            color: panel.info.pathAmber ? QuorvelPalette.amber : QuorvelPalette.muted
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 2
                            QuorvelToolTip {
                                text: panel.info.fullPath
                                visible: pathHover.hovered
                                delay: 600
                            }
                            HoverHandler { id: pathHover }
                        }
                        Row {
                            spacing: 8
                            BarButton {
                                objectName: "infoReveal"
                                text: "Reveal in File Manager"
                                symbol: "folder"
                                enabled: panel.info.revealEnabled
                                onClicked: panel.info.reveal()
                            }
                            BarButton {
                                objectName: "infoRelink"
                                visible: panel.info.relinkShown
                                text: "Relink…"
                                symbol: "link.badge.plus"
                                prominent: true
                                onClicked: panel.info.relink()
                            }
                        }
                    }
                }

                InfoSections { width: parent.width }
            }
        }
    }
}
