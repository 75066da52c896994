import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.AIBar

// The editor's Describe bar: the on-device badge, the prompt field, Apply (or the progress
// indicator), "Undo AI Edit" and the close button; below them the suggestion chips and the
// status line. Every text, state and action comes from AIBarLogic; each time the bar is shown
// its field is empty and has the keyboard focus.
Rectangle {
    id: bar
    objectName: "aiBar"
    color: QuorvelPalette.panel
    implicitHeight: rows.implicitHeight + 20
    implicitWidth: 640
    property alias logic: barLogic

    AIBarLogic { id: barLogic; model: Env.model }

    function showAnew() {
        barLogic.prompt = ""
        field.forceActiveFocus()
    }
    Component.onCompleted: if (visible) showAnew()
    onVisibleChanged: if (visible) showAnew()

    ColumnLayout {
        id: rows
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            // The badge: everything runs on this computer.
            Rectangle {
                objectName: "aiBadge"
                implicitWidth: badgeRow.implicitWidth + 16
                implicitHeight: badgeRow.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.14)
                border.width: 1
                border.color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.35)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "lock.shield"; size: 11; color: QuorvelPalette.amber }
                    KitLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "On-Device"
                        font.family: "monospace"
                        font.pixelSize: 10
                        color: QuorvelPalette.amber
                    }
                }
                HoverHandler { id: badgeHover }
                QuorvelToolTip {
                    text: barLogic.badgeHelp
                    visible: badgeHover.hovered
                    delay: 600
                }
            }

            TextField {
                id: field
                objectName: "aiPrompt"
                Layout.fillWidth: true
                enabled: barLogic.fieldEnabled
                // The prompt lives in the logic, so a chip's text shows in the field.
                text: barLogic.prompt
                onTextChanged: barLogic.prompt = text
                placeholderText: barLogic.placeholder
                placeholderTextColor: QuorvelPalette.muted
                color: QuorvelPalette.paper
                font.family: "Inter"
                font.pixelSize: 12
                leftPadding: 10
                rightPadding: 10
                topPadding: 6
                bottomPadding: 6
                selectByMouse: true
                background: Rectangle {
                    radius: 6
                    color: QuorvelPalette.background
                    border.width: 1
                    border.color: QuorvelPalette.hairline
                }
                // Return applies even while Apply is disabled; the model ignores what it cannot do.
                onAccepted: barLogic.apply(text)
                Keys.onEscapePressed: barLogic.close()
                // Ctrl+K toggles the bar (the canvas HUD's key); text fields here take it for
                // "delete to the end of the line", so the field hands it on as the toggle.
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_K && event.modifiers === Qt.ControlModifier) {
                        event.accepted = true
                        barLogic.close()
                    }
                }
            }

            Item {
                objectName: "aiProgress"
                visible: barLogic.showsProgress
                implicitWidth: 56
                implicitHeight: 22
                BusyIndicator { anchors.centerIn: parent; width: 18; height: 18; padding: 0; running: parent.visible }
            }

            Button {
                id: applyButton
                objectName: "aiApply"
                visible: !barLogic.showsProgress
                enabled: barLogic.applyEnabled
                text: "Apply"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                leftPadding: 12
                rightPadding: 12
                topPadding: 4
                bottomPadding: 4
                contentItem: KitLabel {
                    text: applyButton.text
                    font: applyButton.font
                    color: QuorvelPalette.background
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    radius: 5
                    color: QuorvelPalette.amber
                    opacity: applyButton.enabled ? (applyButton.down ? 0.8 : 1) : 0.4
                }
                onClicked: barLogic.apply(field.text)
            }

            Button {
                id: undoButton
                objectName: "aiUndo"
                visible: barLogic.undoShown
                enabled: barLogic.undoEnabled
                text: barLogic.undoTitle
                font.pixelSize: 11
                leftPadding: 10
                rightPadding: 10
                topPadding: 4
                bottomPadding: 4
                contentItem: Row {
                    spacing: 4
                    opacity: undoButton.enabled ? 1 : 0.45
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "arrow.uturn.backward"; size: 12 }
                    KitLabel { anchors.verticalCenter: parent.verticalCenter; text: undoButton.text; font: undoButton.font }
                }
                background: Rectangle {
                    radius: 5
                    color: QuorvelPalette.control
                    border.width: 1
                    border.color: QuorvelPalette.hairline
                }
                QuorvelToolTip {
                    text: barLogic.undoHelp
                    visible: undoButton.hovered
                    delay: 600
                }
                onClicked: barLogic.undo()
            }

            Item {
                objectName: "aiClose"
                implicitWidth: 22
                implicitHeight: 22
                Symbol { anchors.centerIn: parent; name: "xmark"; size: 12; color: QuorvelPalette.muted }
                QuorvelHover { id: closeHover; cornerRadius: 5 }
                QuorvelToolTip {
                    text: barLogic.closeHelp
                    visible: closeHover.isHovered
                    delay: 600
                }
                MouseArea { anchors.fill: parent; onClicked: barLogic.close() }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Flickable {
                objectName: "aiChips"
                // The chips keep their width while they can; the status line gives way first.
                Layout.fillWidth: true
                Layout.preferredWidth: chipRow.implicitWidth
                Layout.maximumWidth: chipRow.implicitWidth
                Layout.preferredHeight: chipRow.implicitHeight
                contentWidth: chipRow.implicitWidth
                contentHeight: chipRow.implicitHeight
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chipRow
                    spacing: 6
                    Repeater {
                        model: barLogic.chips
                        delegate: Rectangle {
                            id: chip
                            objectName: "aiChip" + index
                            readonly property string text: modelData
                            enabled: barLogic.chipsEnabled
                            implicitWidth: chipLabel.implicitWidth + 18
                            implicitHeight: chipLabel.implicitHeight + 8
                            radius: height / 2
                            color: QuorvelPalette.control
                            border.width: 1
                            border.color: QuorvelPalette.hairline
                            opacity: enabled ? 1 : 0.45
                            KitLabel {
                                id: chipLabel
                                anchors.centerIn: parent
                                text: chip.text
                                font.pixelSize: 10
                                font.weight: Font.Medium
                            }
                            QuorvelHover { cornerRadius: 99; visible: chip.enabled }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: barLogic.chip(index)
                            }
                        }
                    }
                }
            }

            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }

            KitLabel {
                objectName: "aiStatus"
                Layout.maximumWidth: Math.max(160, rows.width - chipRow.implicitWidth - 16)
                text: barLogic.statusText
                font.pixelSize: barLogic.statusPixelSize
                font.weight: Font.Medium
                color: barLogic.statusAmber ? QuorvelPalette.amber : barLogic.statusPaper ? QuorvelPalette.paper : QuorvelPalette.muted
                horizontalAlignment: Text.AlignRight
                wrapMode: barLogic.statusLines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: barLogic.statusLines
                elide: Text.ElideRight
            }
        }
    }
}
