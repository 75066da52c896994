import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.ImportSheet

// The options column: the roll section, the originals section and the starting look. What
// shows and what is enabled is the options logic's; the controls write back through it and
// through the sheet's roll fields.
ScrollView {
    id: options
    property ImportSheetLogic logic
    readonly property ImportOptionsLogic optionsLogic: optionsModel
    clip: true
    contentWidth: availableWidth

    ImportOptionsLogic { id: optionsModel; sheet: options.logic }

    component Title: KitLabel {
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 1.6
        color: QuorvelPalette.muted
    }
    component Box: CheckBox {
        font.pixelSize: 12
        palette.windowText: QuorvelPalette.paper
    }
    component Note: KitLabel {
        Layout.fillWidth: true
        font.pixelSize: 11
        font.weight: Font.Medium
        color: QuorvelPalette.muted
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        width: options.availableWidth - 36
        x: 18
        y: 18
        spacing: 22

        // Roll section.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Title { text: "ROLL NAME" }
            Box {
                objectName: "makeProject"
                text: "Add to album / roll"
                checked: options.logic ? options.logic.makeProject : true
                onToggled: options.logic.makeProject = checked
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                visible: options.logic ? options.logic.makeProject : true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    visible: optionsModel.rollSection === "fields"
                    TextField {
                        objectName: "projectName"
                        Layout.fillWidth: true
                        placeholderText: "Album or roll name"
                        text: options.logic ? options.logic.projectName : ""
                        onTextEdited: options.logic.editName(text)
                    }
                    TextArea {
                        id: notesArea
                        objectName: "notes"
                        Layout.fillWidth: true
                        Layout.minimumHeight: font.pixelSize * 2 * 1.4 + topPadding + bottomPadding
                        Layout.maximumHeight: font.pixelSize * 4 * 1.4 + topPadding + bottomPadding
                        placeholderText: "Describe the roll (optional)"
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: options.logic ? options.logic.notes : ""
                        onTextChanged: if (options.logic && text !== options.logic.notes) options.logic.notes = text
                        QuorvelToolTip {
                            text: "For example: coastal holiday, warm sunsets and family portraits"
                            visible: notesArea.hovered
                        }
                        background: Rectangle { color: QuorvelPalette.control; border.color: QuorvelPalette.hairline; radius: 5 }
                        color: QuorvelPalette.paper
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    visible: optionsModel.rollSection === "album"
                    KitLabel {
                        objectName: "albumName"
                        Layout.fillWidth: true
                        text: optionsModel.albumName
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 18
                    }
                    Note { objectName: "albumDescription"; text: optionsModel.albumDescription }
                }
                Note { text: "Destination"; wrapMode: Text.NoWrap }
                ComboBox {
                    objectName: "destination"
                    Layout.fillWidth: true
                    model: optionsModel.destinations
                    textRole: "title"
                    currentIndex: optionsModel.destinationIndex
                    displayText: currentIndex < 0 ? "" : currentText
                    onActivated: index => optionsModel.chooseDestination(index)
                    delegate: ItemDelegate {
                        required property var modelData
                        required property int index
                        width: ListView.view ? ListView.view.width : implicitWidth
                        contentItem: KitLabel { text: modelData.title; color: "black" }
                    }
                }
            }
        }
        Hairline { Layout.fillWidth: true }

        // Originals section.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Title { text: "ORIGINALS" }
            SegmentedControl {
                objectName: "originals"
                Layout.fillWidth: true
                segments: ["Copy into library", "Add in place"]
                enabled: optionsModel.originalsEnabled
                opacity: enabled ? 1 : 0.5
                currentIndex: optionsModel.originalsIndex
                onActivated: index => optionsModel.chooseOriginals(index)
            }
            Note { objectName: "originalsExplanation"; text: optionsModel.originalsExplanation }
            Box {
                objectName: "skipDuplicates"
                text: "Skip duplicates"
                checked: options.logic && options.logic.session ? options.logic.session.skipDuplicates : true
                onToggled: options.logic.session.skipDuplicates = checked
            }
            Box {
                objectName: "skipSidecars"
                text: "Skip JPEG beside RAW"
                checked: options.logic && options.logic.session ? options.logic.session.skipSidecars : true
                onToggled: options.logic.session.skipSidecars = checked
            }
            Box {
                objectName: "ejectWhenDone"
                visible: optionsModel.ejectShown
                text: "Eject card when done"
                checked: options.logic && options.logic.session ? options.logic.session.ejectWhenDone : false
                onToggled: options.logic.session.ejectWhenDone = checked
            }
        }
        Hairline { Layout.fillWidth: true }

        // Develop section.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Title { text: "DEVELOP AS" }
            Rectangle {
                objectName: "automaticCard"
                visible: optionsModel.cardShown
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 20
                radius: 7
                color: QuorvelPalette.raised
                border.width: 1
                border.color: optionsModel.cardAmberBorder
                              ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.4)
                              : QuorvelPalette.hairline
                ColumnLayout {
                    id: card
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 6
                    Box {
                        objectName: "automaticLooks"
                        text: "Automatic curated looks"
                        checked: options.logic ? options.logic.automaticLooks : true
                        onToggled: options.logic.automaticLooks = checked
                    }
                    KitLabel {
                        objectName: "automaticText"
                        visible: optionsModel.cardTextShown
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: QuorvelPalette.muted
                        text: "On-device analysis chooses a starting look from your roll notes, scene light, and detected subjects. Turn off to pick one film or preset manually."
                    }
                }
            }
            ColumnLayout {
                objectName: "lookChooser"
                Layout.fillWidth: true
                spacing: 10
                enabled: optionsModel.chooserEnabled
                opacity: optionsModel.chooserOpacity
                Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater { model: optionsModel.filmTiles; LookTile { options: optionsModel } }
                }
                KitLabel {
                    Layout.topMargin: 2
                    text: "Quorvel Collection"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: QuorvelPalette.muted
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    rowSpacing: 6
                    columnSpacing: 6
                    Repeater { model: optionsModel.presetTiles; LookTile { options: optionsModel } }
                }
            }
        }
        Item { implicitHeight: 18 }
    }
}
