import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A chip of the filter bar: the title in a capsule, amber while on, muted while off; an
// optional colour dot before the title. The removable form is always amber and carries an
// "xmark" after the title.
Rectangle {
    id: chip
    property string title
    property bool on: false
    property bool removable: false
    property color swatch: "transparent"
    property bool swatchShown: false
    property string help
    signal clicked()
    QuorvelToolTip {
        text: help
        visible: help !== "" && mouse.containsMouse
        delay: 600
    }

    readonly property color tone: chip.on || chip.removable ? QuorvelPalette.amber : QuorvelPalette.muted
    implicitWidth: row.implicitWidth + (removable ? 18 : 20)
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: removable ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.16)
                     : on ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.12)
                          : QuorvelPalette.control
    border.width: 1
    border.color: removable ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.6)
                            : on ? QuorvelPalette.amber : QuorvelPalette.hairline

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checkable: !removable
    Accessible.checked: on
    Accessible.onPressAction: chip.clicked()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: chip.removable ? 4 : 5
        Rectangle {
            visible: chip.swatchShown
            width: 7
            height: 7
            radius: 3.5
            color: chip.swatch
            anchors.verticalCenter: parent.verticalCenter
        }
        KitLabel {
            text: chip.title
            color: chip.tone
            font.pixelSize: 11
            font.weight: chip.removable ? Font.DemiBold : Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: chip.removable
            name: "xmark"
            size: 8
            font.bold: true
            color: chip.tone
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: chip.help !== ""
        onClicked: chip.clicked()
    }
}
