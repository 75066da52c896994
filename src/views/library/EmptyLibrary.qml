import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The photo area with nothing to show: the first-roll invitation with the import panel, or
// "Nothing matches" with Clear Filters while a filter criterion is set.
Item {
    id: empty
    objectName: "emptyLibrary"
    readonly property EmptyLibraryLogic logic: EmptyLibraryLogic { model: Env.model }
    readonly property var t: logic.texts

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 360)
        spacing: 14

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: "photo.stack"
            size: 40
            font.weight: Font.ExtraLight
            color: QuorvelPalette.muted
        }
        KitLabel {
            objectName: "emptyTitle"
            Layout.alignment: Qt.AlignHCenter
            text: empty.t.title
            font.family: "serif"
            font.italic: true
            font.pixelSize: 24
        }
        KitLabel {
            objectName: "emptyExplanation"
            Layout.fillWidth: true
            text: empty.t.explanation
            font.pixelSize: 13
            font.weight: Font.Medium
            color: QuorvelPalette.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        BarButton {
            objectName: "emptyButton"
            Layout.alignment: Qt.AlignHCenter
            visible: empty.t.buttonTitle !== ""
            text: empty.t.buttonTitle
            prominent: empty.t.prominent
            large: empty.t.prominent
            onClicked: empty.logic.press()
        }
    }
}
