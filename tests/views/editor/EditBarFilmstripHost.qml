import QtQuick
import Quorvel.Style
import Quorvel.Editor

// The edit bar over the filmstrip, as the edit view stacks them under the canvas.
Rectangle {
    color: QuorvelPalette.well
    Column {
        anchors.fill: parent
        EditBar { width: parent.width; height: 38 }
        Hairline { width: parent.width }
        Filmstrip { width: parent.width; height: 92 }
    }
}
