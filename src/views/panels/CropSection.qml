import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The crop tool's section: the tool toggle, quarter turns and flip; the aspect lock of the
// canvas frame; Straighten; the three print formats. All decisions are CropSectionLogic's.
PanelSection {
    id: frame
    modified: cropLogic.modified
    hasReset: true
    onResetRequested: cropLogic.reset()

    CropSectionLogic {
        id: cropLogic
        model: Env.model
        activePhoto: ActivePhoto
    }

    component SmallButton: Button {
        id: small
        property string symbol
        property string help
        property bool tinted: false
        implicitHeight: 24
        leftPadding: 8
        rightPadding: 8
        topPadding: 2
        bottomPadding: 2
        font.pixelSize: 11
        contentItem: Item {
            implicitWidth: small.symbol !== "" ? 16 : label.implicitWidth
            implicitHeight: label.implicitHeight
            KitLabel {
                id: label
                anchors.centerIn: parent
                visible: small.symbol === ""
                text: small.text
                font.pixelSize: 11
                color: small.tinted ? QuorvelPalette.amber : QuorvelPalette.paper
            }
            Symbol {
                anchors.centerIn: parent
                visible: small.symbol !== ""
                name: small.symbol
                size: 14
            }
        }
        background: Rectangle {
            radius: 5
            color: small.down ? QuorvelPalette.raised : QuorvelPalette.control
            border.color: small.tinted ? QuorvelPalette.amber : QuorvelPalette.hairline
        }
        HoverHandler { id: hover }
        QuorvelToolTip {
            text: small.help
            visible: small.help !== "" && hover.hovered
            delay: 800
        }
        Accessible.name: help !== "" ? help : text
    }

    Row {
        width: parent ? parent.width : 0
        spacing: 6
        SmallButton {
            objectName: "cropToolToggle"
            text: cropLogic.cropToolActive ? "Done" : "Crop…"
            tinted: cropLogic.cropToolActive
            onClicked: cropLogic.cropToolActive = !cropLogic.cropToolActive
        }
        Item { width: parent.width - 6 * 4 - 3 * 32 - 64; height: 1 }
        SmallButton {
            objectName: "rotateLeft"
            symbol: "rotate.left"
            help: "Rotate 90° left (preserves crop)"
            onClicked: cropLogic.rotateLeft()
        }
        SmallButton {
            objectName: "rotateRight"
            symbol: "rotate.right"
            help: "Rotate 90° right (preserves crop)"
            onClicked: cropLogic.rotateRight()
        }
        SmallButton {
            objectName: "flipHorizontal"
            symbol: "arrow.left.and.right.righttriangle.left.righttriangle.right"
            help: "Flip horizontally"
            onClicked: cropLogic.flip()
        }
    }

    Row {
        spacing: 8
        KitLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Aspect"
            font.pixelSize: 11
            color: QuorvelPalette.muted
        }
        ComboBox {
            id: lock
            objectName: "cropAspectLock"
            implicitHeight: 24
            font.pixelSize: 11
            model: cropLogic.lockTitles
            currentIndex: cropLogic.lockIndex
            onActivated: (index) => {
                cropLogic.lockIndex = index
                lock.currentIndex = Qt.binding(() => cropLogic.lockIndex)
            }
            HoverHandler { id: lockHover }
            QuorvelToolTip {
                text: "Aspect lock for the crop frame"
                visible: lockHover.hovered
                delay: 800
            }
            Accessible.name: "Aspect"
        }
    }

    EditSlider {
        objectName: "straightenSlider"
        width: parent ? parent.width : 0
        title: "Straighten"
        value: cropLogic.straighten
        from: -45
        to: 45
        format: "degrees"
        reset: 0
        tracksUndo: true
        onWrite: (v) => cropLogic.setStraighten(v)
    }

    Row {
        spacing: 6
        HoverHandler { id: printHover }
        QuorvelToolTip {
            text: "The camera's instant-print formats (centred)"
            visible: printHover.hovered
            delay: 800
        }
        KitLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "Print"
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.muted
        }
        Repeater {
            model: cropLogic.printButtons
            delegate: SmallButton {
                required property var modelData
                required property int index
                objectName: "print-" + modelData.title
                text: modelData.title
                tinted: modelData.lit
                onClicked: cropLogic.setPrint(index)
            }
        }
    }
}
