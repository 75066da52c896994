import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Editor

// The heal panel the develop inspector's Heal section embeds: "Mark on photo", the spot
// count, the brush size, "Undo Last", "Clear All" and the hint. Decisions are
// HealControlsLogic's.
ColumnLayout {
    id: panel
    objectName: "healControls"
    // The photo whose spots are counted, as UUID text.
    property string photoID: Env.model ? Env.model.activeID : ""
    readonly property alias logic: logic
    spacing: 8

    HealControlsLogic {
        id: logic
        model: Env.model
        photoID: panel.photoID
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Switch {
            objectName: "healMarkSwitch"
            checked: logic.markOnPhoto
            onToggled: logic.markOnPhoto = checked
            padding: 0
            scale: 0.7
            Accessible.name: "Mark on photo"
        }
        KitLabel {
            objectName: "healMarkLabel"
            text: "Mark on photo"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: logic.markOnPhoto ? QuorvelPalette.amber : QuorvelPalette.paper
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
        BusyIndicator {
            objectName: "healProgress"
            visible: logic.working
            running: visible
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        KitLabel {
            objectName: "healSpotCount"
            visible: !logic.working
            text: logic.spotCountText
            font.pixelSize: 10
            font.family: "monospace"
            color: QuorvelPalette.muted
        }
    }

    EditSlider {
        objectName: "healSize"
        Layout.fillWidth: true
        title: "Size"
        from: 1
        to: 12
        format: "number"
        reset: 3
        value: logic.sizeValue
        onWrite: (value) => logic.writeSize(value)
    }

    RowLayout {
        spacing: 6
        Layout.alignment: Qt.AlignHCenter
        Repeater {
            model: [
                { name: "healUndoLast", text: "Undo Last", symbol: "arrow.uturn.backward" },
                { name: "healClearAll", text: "Clear All", symbol: "trash" }
            ]
            Button {
                objectName: modelData.name
                enabled: logic.buttonsEnabled
                Accessible.name: modelData.text
                padding: 4
                leftPadding: 8
                rightPadding: 8
                contentItem: Row {
                    spacing: 4
                    opacity: parent.enabled ? 1 : 0.45
                    Symbol { name: modelData.symbol; size: 11; color: QuorvelPalette.paper; anchors.verticalCenter: parent.verticalCenter }
                    KitLabel { text: modelData.text; font.pixelSize: 11; anchors.verticalCenter: parent.verticalCenter }
                }
                background: Rectangle {
                    radius: 5
                    color: QuorvelPalette.control
                    border.color: QuorvelPalette.hairline
                }
                onClicked: index === 0 ? logic.undoLast() : logic.clearAll()
            }
        }
    }

    KitLabel {
        objectName: "healHint"
        Layout.fillWidth: true
        text: logic.hint
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        font.pixelSize: 10
        font.weight: Font.Medium
        color: QuorvelPalette.muted
    }
}
