import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The info panel's sections under the header: "Culling & Labels", "On-Device Culling" (only
// with a culling score), "Keywords", "Versions" and the develop block, each under a hairline.
// They show the active photo and act on the targets; every decision is InfoSectionsState's.
// The keyword field's text lives as long as the panel, so it survives a change of photo.
Column {
    id: sections
    objectName: "infoSections"
    readonly property InfoSectionsState info: InfoSectionsState { model: Env.model }
    spacing: 16

    Hairline { width: parent.width }

    // ---- Culling & Labels
    Column {
        objectName: "cullingSection"
        width: parent.width
        spacing: 10
        SectionTitle { title: "Culling & Labels"; symbol: "flag" }
        RowLayout {
            width: parent.width
            spacing: 4
            Repeater {
                model: 5
                Item {
                    id: star
                    required property int index
                    readonly property int n: index + 1
                    objectName: "infoStar" + n
                    implicitWidth: 18
                    implicitHeight: 20
                    Accessible.role: Accessible.Button
                    Accessible.name: sections.info.starHelp(star.n)
                    QuorvelToolTip {
                        text: sections.info.starHelp(star.n)
                        visible: starMouse.containsMouse
                        delay: 600
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: sections.info.rating >= star.n ? "star.fill" : "star"
                        size: 13
                        color: sections.info.rating >= star.n ? QuorvelPalette.amber : QuorvelPalette.muted
                    }
                    MouseArea {
                        id: starMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: sections.info.clickStar(star.n)
                    }
                }
            }
            Item { Layout.fillWidth: true }
            BarButton {
                objectName: "infoPick"
                text: "Pick"
                symbol: "flag.fill"
                help: "Pick (P)"
                tint: sections.info.flag === 1 ? QuorvelPalette.amber : QuorvelPalette.paper
                onClicked: sections.info.clickFlag(1)
            }
            BarButton {
                objectName: "infoReject"
                text: "Reject"
                symbol: "xmark.circle.fill"
                help: "Reject (X)"
                tint: sections.info.flag === 2 ? QuorvelPalette.brick : QuorvelPalette.paper
                onClicked: sections.info.clickFlag(2)
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8
            KitLabel { text: "Color"; font.pixelSize: 11; font.weight: Font.Medium; color: QuorvelPalette.muted }
            Item { Layout.fillWidth: true }
            Repeater {
                model: 6
                Item {
                    id: swatch
                    required property int index
                    readonly property bool selected: sections.info.colorLabel === index
                    objectName: "infoSwatch" + index
                    implicitWidth: 18
                    implicitHeight: 18
                    Accessible.role: Accessible.Button
                    Accessible.name: sections.info.swatchHelp(swatch.index)
                    QuorvelToolTip {
                        text: sections.info.swatchHelp(swatch.index)
                        visible: swatchMouse.containsMouse
                        delay: 600
                    }
                    Symbol {
                        visible: swatch.index === 0
                        anchors.centerIn: parent
                        name: "slash.circle"
                        size: 12
                        color: swatch.selected ? QuorvelPalette.paper : QuorvelPalette.muted
                    }
                    Rectangle {
                        visible: swatch.index > 0
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        radius: 6
                        color: QuorvelPalette.labelColor(swatch.index)
                    }
                    Rectangle {
                        objectName: "ring"
                        visible: swatch.index > 0 && swatch.selected
                        anchors.centerIn: parent
                        width: 17
                        height: 17
                        radius: 8.5
                        color: "transparent"
                        border.width: 1.5
                        border.color: QuorvelPalette.paper
                    }
                    MouseArea {
                        id: swatchMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: sections.info.clickSwatch(swatch.index)
                    }
                }
            }
        }
        KitLabel {
            objectName: "infoTargetNote"
            visible: sections.info.note !== ""
            width: parent.width
            text: sections.info.note
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.muted
            wrapMode: Text.Wrap
        }
    }

    // ---- On-Device Culling
    Hairline { visible: sections.info.hasScore; width: parent.width }
    Column {
        objectName: "scoreSection"
        visible: sections.info.hasScore
        width: parent.width
        spacing: 9
        RowLayout {
            width: parent.width
            SectionTitle { title: "On-Device Culling"; symbol: "sparkles" }
            Item { Layout.fillWidth: true }
            Repeater {
                model: sections.info.chips
                Rectangle {
                    required property string modelData
                    objectName: "scoreChip" + modelData
                    implicitWidth: chipText.implicitWidth + 12
                    implicitHeight: chipText.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(QuorvelPalette.brick.r, QuorvelPalette.brick.g, QuorvelPalette.brick.b, 0.16)
                    KitLabel {
                        id: chipText
                        anchors.centerIn: parent
                        text: parent.modelData
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: QuorvelPalette.brick
                    }
                }
            }
        }
        Repeater {
            model: sections.info.scoreRows
            Column {
                required property var modelData
                objectName: "scoreRow" + modelData.title
                width: parent.width
                spacing: 4
                RowLayout {
                    width: parent.width
                    KitLabel { text: modelData.title; font.pixelSize: 11; font.weight: Font.Medium; color: QuorvelPalette.muted }
                    Item { Layout.fillWidth: true }
                    KitLabel {
                        objectName: "value"
                        text: modelData.value
                        font.family: "monospace"
                        font.pixelSize: 10
                        color: QuorvelPalette.paper
                    }
                }
                Item {
                    width: parent.width
                    height: 5
                    Rectangle { anchors.fill: parent; radius: 2.5; color: QuorvelPalette.control }
                    Rectangle {
                        objectName: "fill"
                        width: Math.max(4, parent.width * modelData.fraction)
                        height: parent.height
                        radius: 2.5
                        color: modelData.color
                    }
                }
            }
        }
    }

    Hairline { width: parent.width }

    // ---- Keywords
    Column {
        objectName: "keywordSection"
        width: parent.width
        spacing: 8
        SectionTitle { title: "Keywords"; symbol: "tag" }
        WrappingFlowLayout {
            objectName: "keywordChips"
            visible: sections.info.keywords.length > 0
            width: parent.width
            horizontalSpacing: 6
            verticalSpacing: 6
            Repeater {
                model: sections.info.keywords
                Rectangle {
                    id: chip
                    required property string modelData
                    objectName: "keywordChip_" + modelData
                    implicitWidth: chipRow.implicitWidth + 18
                    implicitHeight: chipRow.implicitHeight + 8
                    radius: height / 2
                    color: QuorvelPalette.control
                    border.width: 1
                    border.color: QuorvelPalette.hairline
                    Accessible.role: Accessible.Button
                    Accessible.name: "Remove " + modelData
                    QuorvelToolTip {
                        text: "Remove " + modelData
                        visible: chipHover.isHovered
                        delay: 600
                    }
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        KitLabel {
                            text: chip.modelData
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            maximumLineCount: 1
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Symbol { name: "xmark"; size: 8; color: QuorvelPalette.muted; anchors.verticalCenter: parent.verticalCenter }
                    }
                    QuorvelHover { id: chipHover; cornerRadius: 12 }
                    TapHandler { onTapped: sections.info.removeKeyword(chip.modelData) }
                }
            }
        }
        TextField {
            objectName: "keywordField"
            width: parent.width
            placeholderText: "Add keyword and press Return"
            placeholderTextColor: QuorvelPalette.muted
            font.pixelSize: 12
            color: QuorvelPalette.paper
            background: Rectangle {
                implicitHeight: 26
                radius: 5
                color: QuorvelPalette.control
                border.color: parent.activeFocus ? QuorvelPalette.amber : QuorvelPalette.hairline
            }
            onAccepted: {
                sections.info.addKeyword(text)
                text = ""
            }
        }
    }

    Hairline { width: parent.width }

    // ---- Versions
    Column {
        objectName: "versionsSection"
        width: parent.width
        spacing: 8
        RowLayout {
            width: parent.width
            SectionTitle { title: "Versions"; symbol: "clock.arrow.trianglehead.counterclockwise.rotate.90" }
            Item { Layout.fillWidth: true }
            KitLabel {
                objectName: "snapshotCount"
                text: sections.info.snapshotCount
                font.family: "monospace"
                font.pixelSize: 10
                color: QuorvelPalette.muted
            }
        }
        Row {
            spacing: 8
            BarButton { objectName: "saveSnapshot"; text: "Save Snapshot"; symbol: "camera.metering.spot"; onClicked: sections.info.saveSnapshot() }
            BarButton { objectName: "virtualCopy"; text: "Virtual Copy"; symbol: "doc.on.doc"; onClicked: sections.info.createVirtualCopy() }
        }
    }

    Hairline { width: parent.width }

    // ---- Develop
    Column {
        objectName: "developSection"
        width: parent.width
        spacing: 10
        SectionTitle { objectName: "developTitle"; title: sections.info.developTitle; symbol: "slider.horizontal.3" }
        KitLabel {
            objectName: "developSummary"
            width: parent.width
            text: sections.info.summary
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.muted
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 8
            BatchMenuButton {
                objectName: "infoFilm"
                text: "Film"
                menu: QuorvelMenu {
                    id: filmMenu
                    objectName: "infoFilmMenu"
                    entries: sections.info.filmEntries
                    onChosen: (index, entry) => sections.info.applyFilm(entry.id)
                }
            }
            BatchMenuButton {
                objectName: "infoPreset"
                text: "Preset"
                menu: QuorvelMenu {
                    id: presetMenu
                    objectName: "infoPresetMenu"
                    entries: sections.info.presetItems
                    onChosen: (index, entry) => sections.info.applyPreset(entry.id, entry.user)
                }
            }
        }
        Row {
            spacing: 8
            BarButton {
                objectName: "autoFilm"
                text: "Auto Film"
                enabled: sections.info.autoFilmEnabled
                onClicked: sections.info.autoFilm()
            }
            BarButton { objectName: "resetRecipes"; text: "Reset"; onClicked: sections.info.reset() }
            BarButton {
                objectName: "filmCard"
                text: "Film Card"
                symbol: "link"
                help: "Copy shareable quorvel://film link"
                onClicked: sections.info.copyFilmCard()
            }
        }
        Row {
            spacing: 8
            BarButton { objectName: "copySettings"; text: "Copy…"; onClicked: sections.info.copySettings() }
            BarButton { objectName: "pasteSettings"; text: "Paste"; enabled: sections.info.pasteEnabled; onClicked: sections.info.paste() }
            BarButton { objectName: "syncSettings"; text: "Sync…"; enabled: sections.info.syncEnabled; onClicked: sections.info.sync() }
        }
        BarButton {
            objectName: "openInEdit"
            width: parent.width
            text: "Open in Edit"
            prominent: true
            onClicked: sections.info.openInEdit()
        }
    }
}
