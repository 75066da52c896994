import QtQuick
import Quorvel.Style
import Quorvel.Editor

// The heal panel and the denoise control as the develop inspector embeds them, the denoise
// value held here as a section would hold it.
Rectangle {
    id: root
    color: QuorvelPalette.panel
    property var denoise
    property int denoiseWrites: 0
    Column {
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 18
        HealControls { width: parent.width }
        DenoiseControl {
            width: parent.width
            denoise: root.denoise
            onWrite: (value) => {
                root.denoise = value
                root.denoiseWrites++
            }
        }
    }
}
