import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Editor

// The slim bar under the canvas: the active photo's look, file name, copy badge and colour
// dot on the left; Pick, Reject, the rating stars and the place in the visible list on the
// right. Everything shown and every action comes from EditBarLogic; the key names in the help
// texts are hints, handled by the app's single-key shortcuts.
Rectangle {
    id: bar
    objectName: "editBar"
    implicitHeight: 38
    color: QuorvelPalette.panel

    EditBarLogic { id: logic; objectName: "editBarLogic"; model: Env.model }

    // Pick and Reject: a symbol and a title on a rounded outline.
    component FlagButton: Item {
        id: flagButton
        property string symbol
        property string title
        property string help
        property string accessibleValue
        property color tint: QuorvelPalette.muted
        property color fill: "transparent"
        property color outline: QuorvelPalette.hairline
        signal activated()
        implicitWidth: label.implicitWidth + 16
        implicitHeight: label.implicitHeight + 8
        Layout.minimumWidth: implicitWidth
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.description: accessibleValue
        Accessible.onPressAction: flagButton.activated()

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: flagButton.fill
            border.width: 1
            border.color: flagButton.outline
        }
        SymbolLabel {
            id: label
            anchors.centerIn: parent
            spacing: 4
            symbol: flagButton.symbol
            title: flagButton.title
            color: flagButton.tint
            pixelSize: 11
            fontWeight: Font.Medium
        }
        QuorvelHover { id: flagHover; cornerRadius: 4 }
        TapHandler { onTapped: flagButton.activated() }
        QuorvelToolTip { text: flagButton.help; visible: flagHover.isHovered }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        KitLabel {
            objectName: "editBarLook"
            text: logic.lookName
            font.family: "serif"
            font.italic: true
            font.pixelSize: 15
            elide: Text.ElideNone
            Layout.minimumWidth: Math.ceil(implicitWidth)
        }
        KitLabel {
            id: filename
            objectName: "editBarFilename"
            text: logic.filename
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.muted
            elide: Text.ElideMiddle
            maximumLineCount: 1
            // Whole points: the layout rounds, and a width a fraction short would elide.
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
            HoverHandler { id: filenameHover }
            QuorvelToolTip { text: logic.filename; visible: filenameHover.hovered && filename.truncated }
        }
        Rectangle {
            objectName: "editBarCopyBadge"
            visible: logic.copyName !== ""
            implicitWidth: copyLabel.implicitWidth + 12
            implicitHeight: copyLabel.implicitHeight + 4
            Layout.minimumWidth: implicitWidth
            radius: height / 2
            color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.14)
            KitLabel {
                id: copyLabel
                anchors.centerIn: parent
                text: logic.copyName
                font.family: "monospace"
                font.pixelSize: 9
                color: QuorvelPalette.amber
                elide: Text.ElideNone
            }
        }
        Rectangle {
            id: colorDot
            objectName: "editBarColorDot"
            readonly property string help: logic.colorHelp
            visible: logic.hasColorDot
            implicitWidth: 8
            implicitHeight: 8
            Layout.minimumWidth: 8
            radius: 4
            color: QuorvelPalette.labelColor(logic.colorLabel)
            Accessible.role: Accessible.StaticText
            Accessible.name: help
            HoverHandler { id: dotHover }
            QuorvelToolTip { text: colorDot.help; visible: dotHover.hovered }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }

        FlagButton {
            objectName: "pickButton"
            symbol: "flag.fill"
            title: "Pick"
            help: "Pick (P)"
            accessibleValue: logic.pickValue
            tint: logic.picked ? QuorvelPalette.amber : QuorvelPalette.muted
            fill: logic.picked ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.14)
                               : "transparent"
            outline: logic.picked ? QuorvelPalette.amber : QuorvelPalette.hairline
            onActivated: logic.togglePick()
        }
        FlagButton {
            objectName: "rejectButton"
            symbol: "xmark"
            title: "Reject"
            help: "Reject (X)"
            accessibleValue: logic.rejectValue
            tint: logic.rejected ? QuorvelPalette.paper : QuorvelPalette.muted
            fill: logic.rejected ? QuorvelPalette.control : "transparent"
            outline: logic.rejected ? QuorvelPalette.muted : QuorvelPalette.hairline
            onActivated: logic.toggleReject()
        }
        Row {
            objectName: "editBarStars"
            spacing: 1
            Layout.minimumWidth: implicitWidth
            Repeater {
                model: 5
                delegate: Item {
                    id: star
                    required property int index
                    readonly property var look: logic.stars[index]
                    readonly property string symbol: look.symbol
                    readonly property string help: look.help
                    objectName: "star" + (index + 1)
                    width: 17
                    height: 24
                    Accessible.role: Accessible.Button
                    Accessible.name: look.accessibleName
                    Accessible.description: look.accessibleValue
                    Accessible.onPressAction: logic.rate(index + 1)
                    Symbol {
                        anchors.centerIn: parent
                        name: star.symbol
                        size: 11
                        color: star.look.filled ? QuorvelPalette.amber : QuorvelPalette.muted
                        opacity: star.look.filled ? 1 : 0.65
                    }
                    QuorvelHover { id: starHover; cornerRadius: 4 }
                    TapHandler { onTapped: logic.rate(star.index + 1) }
                    QuorvelToolTip { text: star.help; visible: starHover.isHovered }
                }
            }
        }
        KitLabel {
            objectName: "editBarPosition"
            visible: logic.position !== ""
            text: logic.position
            font.family: "monospace"
            font.pixelSize: 10
            color: QuorvelPalette.muted
            elide: Text.ElideNone
            Layout.minimumWidth: implicitWidth
        }
    }
}
