import QtQuick
import Quorvel.Style

// Equal-width segments, one selected. Arrow keys and clicks ask for another segment; each
// segment is a radio button to accessibility. The control never writes `currentIndex` itself:
// `activated(index)` asks the owner, and the owner's binding stays what is shown, so the
// control keeps following a value that changes elsewhere.
//
//   SegmentedControl { currentIndex: logic.index; onActivated: (index) => logic.choose(index) }
FocusScope {
    id: control
    property var segments: []
    property int currentIndex: 0
    signal activated(int index)
    implicitWidth: Math.max(120, segments.length * 72)
    implicitHeight: 26
    activeFocusOnTab: true
    Accessible.role: Accessible.PageTabList

    function select(index) {
        if (index < 0 || index >= segments.length || index === currentIndex) return
        activated(index)
    }
    Keys.onLeftPressed: select(currentIndex - 1)
    Keys.onRightPressed: select(currentIndex + 1)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: QuorvelPalette.control
        border.color: control.activeFocus ? QuorvelPalette.amber : QuorvelPalette.hairline
    }
    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: control.segments
            Rectangle {
                objectName: "segment" + index
                width: (control.width - 4) / Math.max(1, control.segments.length)
                height: control.height - 4
                radius: 5
                color: index === control.currentIndex ? QuorvelPalette.raised : "transparent"
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checked: index === control.currentIndex
                KitLabel {
                    anchors.centerIn: parent
                    text: modelData
                    color: index === control.currentIndex ? QuorvelPalette.paper : QuorvelPalette.muted
                    font.pixelSize: 12
                }
                MouseArea { anchors.fill: parent; onClicked: { control.forceActiveFocus(); control.select(index) } }
            }
        }
    }
}
