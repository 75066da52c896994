import QtQuick
import Quorvel.Style

// A small status label on the glass capsule; the amber text marks an accent.
GlassCapsule {
    id: pill
    property string text
    property bool accent: false
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10
    width: implicitWidth
    height: implicitHeight
    KitLabel {
        id: label
        anchors.centerIn: parent
        text: pill.text
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: pill.accent ? QuorvelPalette.amber : QuorvelPalette.paper
    }
}
