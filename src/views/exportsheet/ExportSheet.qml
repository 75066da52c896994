import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.ExportSheet

// The export sheet in the root view's "ExportSheet" slot: binds to ExportSheetLogic, which
// holds every title, gate and text; nothing is decided here.
Item {
    id: sheet
    objectName: "exportSheetRoot"
    // Given by the slot host: its argument is the list of photo ids.
    property var slotHost: null
    property ExportSheetLogic logic: null
    implicitWidth: 520
    implicitHeight: 580

    onSlotHostChanged: {
        if (slotHost && !logic) logic = ExportServices.makeLogic(slotHost.argument || [], slotHost, sheet)
    }
    // No Escape and no closing from outside while a run goes on (the slot host reads it).
    readonly property bool dismissible: sheet.logic ? sheet.logic.dismissible : true

    Rectangle { anchors.fill: parent; color: QuorvelPalette.background }

    // The form's switches in the kit's colours.
    component FormSwitch: Switch {
        font.family: "Inter"
        font.pixelSize: 12
        palette.windowText: QuorvelPalette.paper
        palette.dark: QuorvelPalette.amber
        palette.midlight: QuorvelPalette.control
        palette.light: QuorvelPalette.paper
    }

    Loader {
        anchors.fill: parent
        active: sheet.logic !== null
        sourceComponent: content
    }

    Component {
        id: content
        ColumnLayout {
            id: column
            readonly property ExportSheetLogic logic: sheet.logic
            spacing: 0

            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: column.logic.showsExport && column.logic.exportEnabled && !saveDialog.visible
                onActivated: column.logic.exportButtonAction()
            }

            // Header band.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 32
                color: QuorvelPalette.raised
                ColumnLayout {
                    id: header
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.topMargin: 16
                    anchors.bottomMargin: 16
                    spacing: 3
                    KitLabel {
                        objectName: "exportTitle"
                        text: column.logic.title
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 22
                    }
                    KitLabel {
                        text: "Develops full-resolution prints from preserved originals."
                        color: QuorvelPalette.muted
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
            }

            // Preset strip.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 46
                color: QuorvelPalette.background
                Flickable {
                    objectName: "presetStrip"
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    contentWidth: chips.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: chips
                        spacing: 8
                        height: parent.height
                        Repeater {
                            model: column.logic.presets
                            delegate: Rectangle {
                                id: chip
                                required property int index
                                required property var modelData
                                objectName: "presetChip" + index
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: chipLabel.implicitWidth + 20
                                implicitHeight: chipLabel.implicitHeight + 10
                                radius: height / 2
                                color: modelData.selected ? QuorvelPalette.amber : QuorvelPalette.control
                                border.color: modelData.selected ? QuorvelPalette.amber : QuorvelPalette.hairline
                                KitLabel {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: chip.modelData.name
                                    font.pixelSize: 11
                                    font.weight: chip.modelData.selected ? Font.DemiBold : Font.Medium
                                    color: chip.modelData.selected ? QuorvelPalette.background : QuorvelPalette.paper
                                }
                                QuorvelHover { cornerRadius: 12 }
                                TapHandler {
                                    acceptedButtons: Qt.LeftButton
                                    onTapped: column.logic.applyPreset(chip.index)
                                }
                                TapHandler {
                                    acceptedButtons: Qt.RightButton
                                    enabled: chip.modelData.deletable
                                    onTapped: chipMenu.popup()
                                }
                                QuorvelMenu {
                                    id: chipMenu
                                    QuorvelMenuItem {
                                        objectName: "deletePreset" + chip.index
                                        text: "Delete Preset"
                                        onTriggered: column.logic.deletePreset(chip.index)
                                    }
                                }
                            }
                        }
                        Rectangle {
                            id: saveChip
                            objectName: "savePresetButton"
                            anchors.verticalCenter: parent.verticalCenter
                            implicitWidth: saveLabel.implicitWidth + 20
                            implicitHeight: saveLabel.implicitHeight + 10
                            radius: height / 2
                            color: Qt.alpha(QuorvelPalette.amber, 0.12)
                            border.color: Qt.alpha(QuorvelPalette.amber, 0.45)
                            SymbolLabel {
                                id: saveLabel
                                anchors.centerIn: parent
                                symbol: "plus"
                                title: "Save Preset…"
                                pixelSize: 11
                                fontWeight: Font.Medium
                                color: QuorvelPalette.amber
                            }
                            QuorvelHover { cornerRadius: 12 }
                            TapHandler { onTapped: column.logic.beginSavePreset() }
                        }
                    }
                }
            }

            // Settings.
            ScrollView {
                id: settingsScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                background: Rectangle { color: QuorvelPalette.background }

                ColumnLayout {
                    width: settingsScroll.availableWidth
                    spacing: 16

                    GridLayout {
                        objectName: "exportForm"
                        enabled: column.logic.formEnabled
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 8
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 12

                        SectionTitle { title: "Destination"; symbol: "folder"; Layout.columnSpan: 2 }
                        KitLabel { text: "Folder"; color: QuorvelPalette.muted; font.pixelSize: 12 }
                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true
                            KitLabel {
                                objectName: "folderText"
                                text: column.logic.folderText
                                color: column.logic.folderSet ? QuorvelPalette.paper : QuorvelPalette.muted
                                font.family: "monospace"
                                font.pixelSize: 11
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                Layout.fillWidth: true
                            }
                            Button {
                                objectName: "chooseFolderButton"
                                text: "Choose…"
                                font.pixelSize: 11
                                onClicked: column.logic.chooseFolder()
                            }
                        }
                        FormSwitch {
                            objectName: "revealSwitch"
                            text: "Show in File Manager when done"
                            checked: column.logic.revealWhenDone
                            onToggled: column.logic.revealWhenDone = checked
                            Layout.columnSpan: 2
                        }

                        SectionTitle { title: "Format & Size"; symbol: "photo"; Layout.columnSpan: 2 }
                        KitLabel { text: "Format"; color: QuorvelPalette.muted; font.pixelSize: 12 }
                        ComboBox {
                            objectName: "formatPicker"
                            model: column.logic.formatTitles
                            currentIndex: column.logic.formatIndex
                            onActivated: index => column.logic.formatIndex = index
                            Layout.fillWidth: true
                        }
                        FormSwitch {
                            objectName: "hdrSwitch"
                            visible: column.logic.showsHDRSwitch
                            enabled: column.logic.hdrSwitchEnabled
                            text: "Adaptive HDR Gain Map"
                            checked: column.logic.exportHDR
                            onToggled: column.logic.exportHDR = checked
                            Layout.columnSpan: 2
                        }
                        KitLabel {
                            objectName: "hdrNote"
                            visible: column.logic.showsHDRSwitch
                            text: column.logic.hdrNote
                            color: QuorvelPalette.muted
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                            Layout.columnSpan: 2
                            Layout.fillWidth: true
                        }
                        KitLabel {
                            visible: column.logic.showsQuality
                            text: "Quality"
                            color: QuorvelPalette.muted
                            font.pixelSize: 12
                        }
                        RowLayout {
                            visible: column.logic.showsQuality
                            Layout.fillWidth: true
                            Slider {
                                objectName: "qualitySlider"
                                from: 50
                                to: 100
                                stepSize: 1
                                snapMode: Slider.SnapAlways
                                value: column.logic.quality
                                onMoved: column.logic.quality = value
                                Layout.fillWidth: true
                            }
                            KitLabel {
                                objectName: "qualityText"
                                text: column.logic.qualityText
                                font.family: "monospace"
                                font.pixelSize: 11
                                horizontalAlignment: Text.AlignRight
                                Layout.preferredWidth: 30
                            }
                        }
                        KitLabel {
                            objectName: "tiffNote"
                            visible: column.logic.showsTIFFNote
                            text: "16-bit Display P3 TIFF · full-quality development for print and archival finishing."
                            color: QuorvelPalette.muted
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                            Layout.columnSpan: 2
                            Layout.fillWidth: true
                        }
                        KitLabel {
                            visible: column.logic.showsSize
                            text: "Size"
                            color: QuorvelPalette.muted
                            font.pixelSize: 12
                        }
                        ComboBox {
                            objectName: "sizePicker"
                            visible: column.logic.showsSize
                            model: column.logic.sizeLabels
                            currentIndex: column.logic.sizeIndex
                            onActivated: index => column.logic.sizeIndex = index
                            Layout.fillWidth: true
                        }
                        FormSwitch {
                            objectName: "metadataSwitch"
                            visible: column.logic.showsMetadataSwitches
                            text: "Include camera metadata and keywords"
                            checked: column.logic.includeMetadata
                            onToggled: column.logic.includeMetadata = checked
                            Layout.columnSpan: 2
                        }
                        FormSwitch {
                            objectName: "locationSwitch"
                            visible: column.logic.showsMetadataSwitches
                            enabled: column.logic.removeLocationEnabled
                            text: "Remove GPS location"
                            checked: column.logic.removeLocation
                            onToggled: column.logic.removeLocation = checked
                            Layout.columnSpan: 2
                        }

                        SectionTitle { title: "File Naming"; symbol: "tag"; Layout.columnSpan: 2 }
                        KitLabel { text: "Naming"; color: QuorvelPalette.muted; font.pixelSize: 12 }
                        ComboBox {
                            objectName: "namingPicker"
                            model: column.logic.namingTitles
                            currentIndex: column.logic.namingIndex
                            onActivated: index => column.logic.namingIndex = index
                            Layout.fillWidth: true
                        }
                        KitLabel {
                            visible: column.logic.showsCustomName
                            text: "Custom prefix"
                            color: QuorvelPalette.muted
                            font.pixelSize: 12
                        }
                        TextField {
                            objectName: "customNameField"
                            visible: column.logic.showsCustomName
                            placeholderText: "Custom prefix"
                            text: column.logic.customName
                            onTextEdited: column.logic.customName = text
                            selectByMouse: true
                            Layout.fillWidth: true
                        }
                        KitLabel { text: "Preview"; color: QuorvelPalette.muted; font.pixelSize: 12 }
                        KitLabel {
                            objectName: "fileNamePreview"
                            text: column.logic.fileNamePreview
                            color: QuorvelPalette.amber
                            font.family: "monospace"
                            font.pixelSize: 11
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                    }

                    // Failure panel.
                    Rectangle {
                        objectName: "failurePanel"
                        visible: column.logic.showsFailurePanel
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.bottomMargin: 12
                        implicitHeight: failureColumn.implicitHeight + 24
                        radius: 8
                        color: Qt.alpha(QuorvelPalette.brick, 0.12)
                        border.color: Qt.alpha(QuorvelPalette.brick, 0.5)
                        ColumnLayout {
                            id: failureColumn
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 6
                            RowLayout {
                                spacing: 6
                                Symbol { name: "exclamationmark.triangle.fill"; color: QuorvelPalette.brick; size: 13 }
                                KitLabel {
                                    objectName: "failureHeading"
                                    text: column.logic.failureHeading
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                }
                            }
                            ListView {
                                objectName: "failureList"
                                Layout.fillWidth: true
                                Layout.preferredHeight: Math.min(contentHeight, 90)
                                clip: true
                                spacing: 3
                                model: column.logic.failureLines
                                delegate: KitLabel {
                                    required property string modelData
                                    width: ListView.view.width
                                    text: modelData
                                    color: QuorvelPalette.muted
                                    font.family: "monospace"
                                    font.pixelSize: 10
                                    elide: Text.ElideMiddle
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                        }
                    }
                }
            }

            // Footer band.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 32
                color: QuorvelPalette.raised
                ColumnLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    ColumnLayout {
                        visible: column.logic.running
                        spacing: 4
                        Layout.fillWidth: true
                        QuorvelProgressBar {
                            objectName: "exportProgress"
                            from: 0
                            to: column.logic.progressTotal
                            value: column.logic.done
                            Layout.fillWidth: true
                        }
                        KitLabel {
                            objectName: "progressLabel"
                            text: column.logic.progressLabel
                            font.pixelSize: 11
                            font.weight: Font.Medium
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        KitLabel {
                            objectName: "failureCount"
                            visible: text.length > 0
                            text: column.logic.footerText
                            color: QuorvelPalette.brick
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "stopButton"
                            visible: column.logic.showsStop
                            text: "Stop"
                            onClicked: column.logic.cancelExport()
                        }
                        Button {
                            objectName: "cancelButton"
                            visible: column.logic.showsCancel
                            text: column.logic.cancelTitle
                            onClicked: column.logic.close()
                        }
                        Button {
                            objectName: "exportButton"
                            visible: column.logic.showsExport
                            enabled: column.logic.exportEnabled
                            highlighted: true
                            text: column.logic.exportTitle
                            onClicked: column.logic.exportButtonAction()
                        }
                    }
                }
            }

            AlertDialog {
                id: saveDialog
                objectName: "savePresetDialog"
                parent: sheet
                message: "Save Export Preset"
                informative: "Saves the current format, size, quality, metadata, and naming settings."
                buttons: ["Save", "Cancel"]
                showsTextField: true
                placeholderText: "Preset name"
                fieldText: column.logic.newPresetName
                onFieldTextChanged: column.logic.newPresetName = fieldText
                onChosen: index => index === 0 ? column.logic.savePreset() : column.logic.cancelSavePreset()
                Component.onCompleted: if (column.logic.showingSavePreset) open()
            }
            Connections {
                target: column.logic
                function onChanged() {
                    if (column.logic.showingSavePreset && !saveDialog.visible) saveDialog.open()
                    else if (!column.logic.showingSavePreset && saveDialog.visible) saveDialog.close()
                }
            }
        }
    }
}
