import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.ImportSheet

// The import sheet: the header with the source and the selection commands, the day list of
// candidates (or the scanning, empty and all-duplicates views), the options column and the
// footer with the import button or the progress and "Stop". Every text and enabled state is
// the logic's; this file lays them out.
Rectangle {
    id: sheet
    objectName: "importSheet"
    // Given by the shell's slot host: `model`, `argument`, `dismiss()`.
    property var slotHost
    readonly property ImportSheetLogic logic: sheetLogic
    // The sheet cannot be dismissed (Escape) while the import runs.
    readonly property bool dismissible: !sheetLogic.importing
    implicitWidth: 1080
    implicitHeight: 720
    color: QuorvelPalette.background

    ImportSheetLogic {
        id: sheetLogic
        model: sheet.slotHost ? sheet.slotHost.model : Env.model
        onDismissRequested: if (sheet.slotHost) sheet.slotHost.dismiss()
    }
    Component.onCompleted: sheetLogic.appeared()

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheetLogic.importEnabled
        onActivated: sheetLogic.startImport()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header bar.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 28
            color: QuorvelPalette.raised
            RowLayout {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 16
                Button {
                    objectName: "cancelButton"
                    text: "Cancel"
                    enabled: sheetLogic.cancelEnabled
                    onClicked: sheetLogic.cancel()
                }
                RowLayout {
                    spacing: 10
                    Rectangle {
                        implicitWidth: 28
                        implicitHeight: 28
                        radius: 6
                        color: QuorvelPalette.raised
                        border.color: QuorvelPalette.hairline
                        Symbol { anchors.centerIn: parent; name: sheetLogic.sourceSymbol; size: 18; color: QuorvelPalette.amber }
                    }
                    ColumnLayout {
                        spacing: 2
                        KitLabel {
                            text: "Load film"
                            font.family: "serif"
                            font.italic: true
                            font.pixelSize: 21
                        }
                        RowLayout {
                            spacing: 6
                            HoverHandler { id: sourceHover }
                            QuorvelToolTip {
                                text: sheetLogic.sourceTitle
                                visible: sourceHover.hovered
                            }
                            KitLabel {
                                objectName: "sourceTitle"
                                text: sheetLogic.sourceTitle
                                Layout.maximumWidth: 360
                                elide: Text.ElideMiddle
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: QuorvelPalette.muted
                            }
                            KitLabel { text: "\u00B7"; font.pixelSize: 11; color: QuorvelPalette.muted }
                            KitLabel {
                                objectName: "foundText"
                                text: sheetLogic.foundText
                                font.pixelSize: 11
                                font.family: "monospace"
                                color: QuorvelPalette.muted
                            }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                CheckBox {
                    objectName: "hideDuplicates"
                    text: "Hide duplicates"
                    font.pixelSize: 11
                    palette.windowText: QuorvelPalette.paper
                    enabled: sheetLogic.headerEnabled
                    checked: sheetLogic.session ? sheetLogic.session.hideDuplicates : false
                    onToggled: sheetLogic.session.hideDuplicates = checked
                }
                Hairline { axis: Qt.Vertical; height: 16 }
                Button {
                    objectName: "checkAll"
                    text: "Check All"
                    font.pixelSize: 11
                    enabled: sheetLogic.headerEnabled
                    onClicked: sheetLogic.session.checkAll()
                }
                Button {
                    objectName: "uncheckAll"
                    text: "Uncheck All"
                    font.pixelSize: 11
                    enabled: sheetLogic.headerEnabled
                    onClicked: sheetLogic.session.uncheckAll()
                }
            }
        }
        Hairline { Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Main area.
            Item {
                id: mainArea
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    objectName: "scanningView"
                    anchors.centerIn: parent
                    visible: sheetLogic.mainArea === "scanning"
                    spacing: 12
                    BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
                    KitLabel {
                        text: sheetLogic.readingText
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: QuorvelPalette.muted
                    }
                }
                ColumnLayout {
                    anchors.centerIn: parent
                    visible: sheetLogic.mainArea === "empty"
                    spacing: 10
                    Symbol {
                        Layout.alignment: Qt.AlignHCenter
                        name: "photo.on.rectangle.angled"
                        size: 32
                        color: QuorvelPalette.muted
                    }
                    KitLabel {
                        objectName: "emptyText"
                        text: sheetLogic.emptyText
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 19
                        color: QuorvelPalette.muted
                    }
                }
                ColumnLayout {
                    anchors.centerIn: parent
                    visible: sheetLogic.mainArea === "allDuplicates"
                    spacing: 10
                    KitLabel {
                        objectName: "allDuplicatesText"
                        text: "All photos from this source are already in your library."
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 18
                        color: QuorvelPalette.muted
                    }
                    Button {
                        objectName: "showDuplicates"
                        Layout.alignment: Qt.AlignHCenter
                        visible: sheetLogic.session ? sheetLogic.session.hideDuplicates : false
                        text: "Show Duplicates"
                        onClicked: sheetLogic.session.hideDuplicates = false
                    }
                }

                // After an import that left files out: every reason, until "Done".
                ColumnLayout {
                    objectName: "reportView"
                    anchors.fill: parent
                    anchors.margins: 22
                    visible: sheetLogic.mainArea === "report"
                    spacing: 12
                    KitLabel {
                        objectName: "reportTitle"
                        text: sheetLogic.reportTitle
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 19
                    }
                    ListView {
                        objectName: "reportList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 6
                        model: sheetLogic.report
                        ScrollBar.vertical: ScrollBar {}
                        delegate: KitLabel {
                            required property string modelData
                            width: ListView.view.width
                            text: modelData
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                        }
                    }
                }

                ListView {
                    id: dayList
                    objectName: "dayList"
                    anchors.fill: parent
                    anchors.margins: 22
                    visible: sheetLogic.mainArea === "dayList"
                    enabled: sheetLogic.cellsEnabled
                    clip: true
                    // Only rows in view exist, so only their cells ask for previews.
                    cacheBuffer: 0
                    reuseItems: false
                    spacing: 16
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    model: DayListModel {
                        id: days
                        session: sheetLogic.session
                        width: dayList.width
                    }
                    delegate: Loader {
                        id: row
                        required property bool isHeader
                        required property string title
                        required property string countText
                        required property var cells
                        required property int cellCount
                        width: dayList.width
                        sourceComponent: isHeader ? headerRow : cellRow
                        Component {
                            id: headerRow
                            Row {
                                spacing: 8
                                topPadding: 10
                                KitLabel {
                                    objectName: "dayTitle"
                                    text: row.title
                                    font.family: "serif"
                                    font.italic: true
                                    font.pixelSize: 19
                                }
                                KitLabel {
                                    objectName: "dayCount"
                                    anchors.baseline: parent.children[0].baseline
                                    text: row.countText
                                    font.pixelSize: 11
                                    font.family: "monospace"
                                    color: QuorvelPalette.muted
                                }
                            }
                        }
                        Component {
                            id: cellRow
                            Row {
                                spacing: 14
                                Repeater {
                                    model: row.cellCount
                                    CandidateCell {
                                        required property int index
                                        width: days.cellWidth
                                        entry: row.cells[index]
                                        logic: sheetLogic
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Options column.
            Rectangle {
                objectName: "optionsColumn"
                Layout.preferredWidth: 320
                Layout.fillHeight: true
                color: QuorvelPalette.panel
                Hairline { axis: Qt.Vertical; anchors.left: parent.left; height: parent.height }
                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 1
                    spacing: 0
                    ImportOptions {
                        objectName: "options"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        enabled: sheetLogic.optionsEnabled
                        logic: sheetLogic
                    }
                    // Footer.
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: footer.implicitHeight + 36
                        color: QuorvelPalette.raised
                        Hairline { anchors.top: parent.top }
                        ColumnLayout {
                            id: footer
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 18
                            spacing: 12
                            RowLayout {
                                Layout.fillWidth: true
                                KitLabel {
                                    objectName: "summaryText"
                                    text: sheetLogic.summaryText
                                    font.family: "serif"
                                    font.italic: true
                                    font.pixelSize: 20
                                }
                                Item { Layout.fillWidth: true }
                                KitLabel {
                                    objectName: "bytesText"
                                    text: sheetLogic.bytesText
                                    font.pixelSize: 11
                                    font.family: "monospace"
                                    color: QuorvelPalette.muted
                                }
                            }
                            ColumnLayout {
                                visible: sheetLogic.importing
                                Layout.fillWidth: true
                                spacing: 8
                                QuorvelProgressBar {
                                    objectName: "progressBar"
                                    Layout.fillWidth: true
                                    from: 0
                                    to: sheetLogic.progressTotal
                                    value: sheetLogic.progressValue
                                }
                                KitLabel {
                                    objectName: "progressText"
                                    Layout.fillWidth: true
                                    text: sheetLogic.progressText
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                }
                                Button {
                                    objectName: "stopButton"
                                    Layout.alignment: Qt.AlignHCenter
                                    text: "Stop"
                                    onClicked: sheetLogic.session.stop()
                                }
                            }
                            Button {
                                objectName: "doneButton"
                                visible: sheetLogic.mainArea === "report"
                                Layout.fillWidth: true
                                Layout.minimumHeight: 38
                                text: "Done"
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                onClicked: sheetLogic.closeReport()
                            }
                            Button {
                                objectName: "importButton"
                                visible: !sheetLogic.importing && sheetLogic.mainArea !== "report"
                                Layout.fillWidth: true
                                Layout.minimumHeight: 38
                                text: sheetLogic.importButtonText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                enabled: sheetLogic.importEnabled
                                palette.button: QuorvelPalette.amber
                                onClicked: sheetLogic.startImport()
                            }
                        }
                    }
                }
            }
        }
    }
}
