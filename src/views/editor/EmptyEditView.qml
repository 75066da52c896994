import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Editor

// The edit view without an active photo: a symbol, the title, a message and one button.
Rectangle {
    id: empty
    objectName: "emptyEditView"
    required property EditViewState viewLogic
    color: QuorvelPalette.well

    Column {
        anchors.centerIn: parent
        spacing: 14
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "slider.horizontal.3"
            size: 34
            color: QuorvelPalette.muted
            opacity: 0.7
        }
        KitLabel {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No Photo Selected"
            font.pixelSize: 22
            font.family: "serif"
            font.italic: true
            color: QuorvelPalette.paper
        }
        KitLabel {
            objectName: "emptyMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 340)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: empty.viewLogic.emptyMessage
            font.pixelSize: 12
            font.weight: Font.Medium
            color: QuorvelPalette.muted
        }
        Item {
            width: 1
            height: 4
        }
        Button {
            objectName: "emptyButton"
            anchors.horizontalCenter: parent.horizontalCenter
            highlighted: empty.viewLogic.libraryEmpty
            palette.button: empty.viewLogic.libraryEmpty ? QuorvelPalette.amber : QuorvelPalette.control
            contentItem: SymbolLabel {
                title: empty.viewLogic.emptyButtonTitle
                symbol: empty.viewLogic.emptyButtonSymbol
            }
            onClicked: empty.viewLogic.emptyButtonClicked()
        }
    }
}
