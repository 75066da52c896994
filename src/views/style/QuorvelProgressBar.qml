import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// Every progress bar of the program: the done part in amber from the leading edge over a dim
// track, so an empty bar reads empty. With nothing to count (`to` equal to `from`) it shows no
// progress.
ProgressBar {
    id: bar
    implicitHeight: 6
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 6
        radius: 3
        color: QuorvelPalette.control
        border.color: QuorvelPalette.hairline
        border.width: 0.5
    }
    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 6
        Rectangle {
            objectName: "progressFill"
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: QuorvelPalette.amber
        }
    }
}
