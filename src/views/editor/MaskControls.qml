import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Editor

// The local-mask panel of the develop inspector: Add Mask, the Overlay toggle, the mask rows,
// and the selected mask's sliders, note and gradient buttons. All decisions are
// MaskControlsLogic's.
Column {
    id: panel
    property var model: Env.model
    // The shown photo's id (UUID text).
    property string photoID
    readonly property alias logic: maskLogic
    objectName: "maskControls"
    width: parent ? parent.width : implicitWidth
    spacing: 8

    MaskControlsLogic {
        id: maskLogic
        model: panel.model
        photoID: panel.photoID
    }
    Component.onCompleted: maskLogic.appear()

    Item {
        width: parent.width
        height: Math.max(addButton.height, overlayToggle.visible ? overlayToggle.height : 0)

        Item {
            id: addButton
            objectName: "addMaskButton"
            width: addLabel.implicitWidth + 8
            height: addLabel.implicitHeight + 6
            anchors.verticalCenter: parent.verticalCenter
            SymbolLabel {
                id: addLabel
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                title: "Add Mask"
                symbol: "plus.circle"
                pixelSize: 11
                fontWeight: Font.DemiBold
            }
            QuorvelHover { cornerRadius: 4 }
            MouseArea {
                anchors.fill: parent
                onClicked: addMenu.popup(addButton, 0, addButton.height)
            }
            QuorvelMenu {
                id: addMenu
                objectName: "addMaskMenu"
                entries: maskLogic.kinds
                onChosen: (index, entry) => maskLogic.addMask(entry.kind)
            }
        }

        Rectangle {
            id: overlayToggle
            objectName: "maskOverlayToggle"
            visible: maskLogic.hasMasks
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: toggleLabel.implicitWidth + 14
            height: toggleLabel.implicitHeight + 6
            radius: 4
            color: maskLogic.overlay ? QuorvelPalette.control : "transparent"
            border.color: maskLogic.overlay ? QuorvelPalette.amber : QuorvelPalette.hairline
            border.width: 1
            SymbolLabel {
                id: toggleLabel
                anchors.centerIn: parent
                title: "Overlay"
                symbol: maskLogic.overlayIcon
                pixelSize: 10
                fontWeight: Font.Medium
                color: maskLogic.overlay ? QuorvelPalette.amber : QuorvelPalette.paper
            }
            HoverHandler { id: toggleHover }
            QuorvelToolTip {
                text: "Show or hide the red mask overlay on the photo"
                visible: toggleHover.hovered
                delay: 800
            }
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Overlay"
            Accessible.checked: maskLogic.overlay
            MouseArea {
                anchors.fill: parent
                onClicked: maskLogic.overlay = !maskLogic.overlay
            }
        }
    }

    KitLabel {
        objectName: "maskIntro"
        visible: !maskLogic.hasMasks
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Add a local mask to adjust Subject, Sky, Background, People, or a Linear Gradient."
        font.pixelSize: 11
        font.weight: Font.Medium
        color: QuorvelPalette.muted
    }

    Column {
        objectName: "maskList"
        visible: maskLogic.hasMasks
        width: parent.width
        spacing: 3
        Repeater {
            model: maskLogic
            delegate: Rectangle {
                id: row
                required property string maskID
                required property string title
                required property string icon
                required property bool inUse
                required property bool selected
                objectName: "maskRow-" + title
                width: parent.width
                height: rowContent.implicitHeight + 10
                radius: 5
                color: selected ? QuorvelPalette.control : "transparent"
                border.width: 0.75
                border.color: Qt.rgba(selected ? QuorvelPalette.amber.r : QuorvelPalette.hairline.r,
                                      selected ? QuorvelPalette.amber.g : QuorvelPalette.hairline.g,
                                      selected ? QuorvelPalette.amber.b : QuorvelPalette.hairline.b, 0.6)
                MouseArea {
                    anchors.fill: parent
                    onClicked: maskLogic.selectMask(row.maskID)
                }
                QuorvelHover { cornerRadius: 5 }
                Row {
                    id: rowContent
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Symbol {
                        width: 14
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        name: row.icon
                        size: 11
                        color: row.selected ? QuorvelPalette.amber : QuorvelPalette.muted
                    }
                    KitLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        maximumLineCount: 1
                        font.pixelSize: 11
                        font.weight: row.selected ? Font.DemiBold : Font.Medium
                        color: row.selected ? QuorvelPalette.paper : QuorvelPalette.muted
                    }
                    Rectangle {
                        objectName: "maskInUse"
                        visible: row.inUse
                        anchors.verticalCenter: parent.verticalCenter
                        width: 4
                        height: 4
                        radius: 2
                        color: QuorvelPalette.amber
                    }
                }
                Item {
                    objectName: "deleteMask"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    Symbol {
                        anchors.centerIn: parent
                        name: "trash"
                        size: 10
                        color: QuorvelPalette.muted
                    }
                    QuorvelHover { cornerRadius: 4 }
                    HoverHandler { id: deleteHover }
                    QuorvelToolTip {
                        text: "Delete mask"
                        visible: deleteHover.hovered
                        delay: 800
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Delete mask"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: maskLogic.deleteMask(row.maskID)
                    }
                }
            }
        }
    }

    Item {
        visible: maskLogic.hasSelection
        width: parent.width
        height: 5
        Hairline { anchors.verticalCenter: parent.verticalCenter; width: parent.width }
    }

    Repeater {
        model: maskLogic.hasSelection ? maskLogic.sliders : []
        delegate: EditSlider {
            required property var modelData
            required property int index
            objectName: "maskSlider-" + modelData.field
            width: panel.width
            title: modelData.title
            value: maskLogic.values[index]
            from: modelData.lower
            to: modelData.upper
            format: modelData.format
            reset: modelData.reset
            track: modelData.track
            tracksUndo: true
            onWrite: (v) => maskLogic.write(maskLogic.selectedID, modelData.field, v)
        }
    }

    KitLabel {
        objectName: "maskNote"
        visible: maskLogic.note !== ""
        width: parent.width
        wrapMode: Text.WordWrap
        text: maskLogic.note
        font.pixelSize: 10
        font.weight: Font.Medium
        color: QuorvelPalette.muted
    }

    Row {
        visible: maskLogic.showsGradientButtons
        spacing: 6
        Button {
            objectName: "reverseGradient"
            implicitHeight: 22
            leftPadding: 10
            rightPadding: 10
            topPadding: 2
            bottomPadding: 2
            text: "Reverse"
            font.pixelSize: 11
            onClicked: maskLogic.reverseGradient(maskLogic.selectedID)
        }
        Button {
            objectName: "resetGradient"
            implicitHeight: 22
            leftPadding: 10
            rightPadding: 10
            topPadding: 2
            bottomPadding: 2
            text: "Reset Gradient"
            font.pixelSize: 11
            onClicked: maskLogic.resetGradient(maskLogic.selectedID)
        }
    }
}
