import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The Versions section: the snapshot name bar, the photo's snapshots with Restore and delete,
// and Create Virtual Copy. Decisions are VersionsSectionLogic's; snapshot names are shown as
// plain text.
PanelSection {
    id: frame
    readonly property alias versions: logic

    modified: logic.modified
    badge: logic.badge

    VersionsSectionLogic {
        id: logic
        model: Env.model
        activePhoto: ActivePhoto
    }

    component SmallButton: Button {
        id: small
        property string symbol
        property int textSize: 11
        implicitHeight: textSize + 12
        leftPadding: 8
        rightPadding: 8
        topPadding: 2
        bottomPadding: 2
        contentItem: Row {
            spacing: 6
            Symbol {
                visible: small.symbol !== ""
                name: small.symbol
                size: small.textSize + 2
                color: small.enabled ? QuorvelPalette.paper : QuorvelPalette.muted
                anchors.verticalCenter: parent.verticalCenter
            }
            KitLabel {
                text: small.text
                font.pixelSize: small.textSize
                color: small.enabled ? QuorvelPalette.paper : QuorvelPalette.muted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Accessible.name: text
        background: Rectangle {
            radius: 5
            color: small.down ? QuorvelPalette.raised : QuorvelPalette.control
            border.color: QuorvelPalette.hairline
            opacity: small.enabled ? 1 : 0.5
        }
    }

    Column {
        objectName: "versionsContent"
        width: parent ? parent.width : 0
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 6
            TextField {
                id: nameField
                objectName: "snapshotNameField"
                Layout.fillWidth: true
                placeholderText: "Snapshot name…"
                text: logic.fieldText
                onTextEdited: logic.fieldText = text
                onAccepted: logic.createSnapshot()
                font.family: "Inter"
                font.pixelSize: 11
                font.weight: Font.Medium
                color: QuorvelPalette.paper
                placeholderTextColor: QuorvelPalette.muted
                leftPadding: 8
                rightPadding: 8
                topPadding: 5
                bottomPadding: 5
                selectByMouse: true
                background: Rectangle {
                    radius: 5
                    color: QuorvelPalette.background
                    border.width: 1
                    border.color: QuorvelPalette.hairline
                }
            }
            SmallButton {
                objectName: "saveSnapshotButton"
                text: "Save"
                onClicked: logic.createSnapshot()
            }
        }

        KitLabel {
            objectName: "versionsEmpty"
            visible: logic.showsEmptyText
            width: parent.width
            text: "Save named checkpoints of your develop settings to compare or return to anytime."
            font.pixelSize: 10
            font.weight: Font.Medium
            color: QuorvelPalette.muted
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }

        Column {
            objectName: "snapshotRows"
            visible: !logic.showsEmptyText
            width: parent.width
            spacing: 4
            Repeater {
                model: logic.rows
                delegate: Rectangle {
                    id: snapshot
                    required property string id
                    required property string name
                    required property string created
                    required property bool current
                    required property bool canRestore
                    objectName: "snapshot_" + id
                    width: parent.width
                    height: snapshotRow.implicitHeight + 10
                    radius: 5
                    color: QuorvelPalette.raised
                    border.width: 0.75
                    border.color: current
                                  ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.45)
                                  : Qt.rgba(QuorvelPalette.hairline.r, QuorvelPalette.hairline.g, QuorvelPalette.hairline.b, 0.7)
                    RowLayout {
                        id: snapshotRow
                        x: 8
                        y: 5
                        width: parent.width - 16
                        spacing: 6
                        Column {
                            Layout.fillWidth: true
                            spacing: 1
                            KitLabel {
                                objectName: "snapshotName"
                                width: parent.width
                                text: snapshot.name
                                font.pixelSize: 11
                                font.weight: snapshot.current ? Font.DemiBold : Font.Medium
                                color: snapshot.current ? QuorvelPalette.amber : QuorvelPalette.paper
                                maximumLineCount: 1
                            }
                            KitLabel {
                                objectName: "snapshotTime"
                                width: parent.width
                                text: snapshot.created
                                font.family: "monospace"
                                font.pixelSize: 9
                                color: QuorvelPalette.muted
                            }
                        }
                        SmallButton {
                            objectName: "restoreButton"
                            text: "Restore"
                            textSize: 10
                            enabled: snapshot.canRestore
                            onClicked: logic.restore(snapshot.id)
                        }
                        Item {
                            objectName: "deleteSnapshotButton"
                            implicitWidth: 18
                            implicitHeight: 18
                            Accessible.role: Accessible.Button
                            Accessible.name: "Delete snapshot"
                            Symbol {
                                anchors.centerIn: parent
                                name: "trash"
                                size: 12
                                color: QuorvelPalette.muted
                            }
                            QuorvelHover { id: trashHover; cornerRadius: 4 }
                            QuorvelToolTip {
                                text: "Delete snapshot"
                                visible: trashHover.isHovered
                                delay: 800
                            }
                            MouseArea { anchors.fill: parent; onClicked: logic.remove(snapshot.id) }
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 2 }
        Hairline { width: parent.width }
        Item { width: 1; height: 2 }

        SmallButton {
            id: copyButton
            objectName: "createVirtualCopyButton"
            width: parent.width
            text: "Create Virtual Copy"
            symbol: "plus.square.on.square"
            HoverHandler { id: copyHover }
            QuorvelToolTip {
                text: logic.virtualCopyHelp
                visible: copyHover.hovered
                delay: 800
            }
            onClicked: logic.createVirtualCopy()
        }
    }
}
