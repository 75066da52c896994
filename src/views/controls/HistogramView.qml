import QtQuick
import QtQuick.Controls
import Quorvel.Style
import Quorvel.Controls

// The histogram panel: the painted ground, plot and border, the caption and the two clipping
// markers. `clipping` is bound like a slider's value: the owner keeps it current and handles
// `write(clipping)`; left undefined, the markers are plain symbols. The verdicts, when given,
// win over the bins. All decisions are HistogramMarkers'.
Item {
    id: view
    property var histogram
    property bool compact: false
    property var clipping
    property var isShadowClipped
    property var isHighlightClipped
    readonly property alias markers: markers
    signal write(var clipping)

    implicitWidth: 240
    implicitHeight: compact ? 64 : 92
    Accessible.role: Accessible.Grouping
    Accessible.name: "RGB and luminance histogram"

    HistogramMarkers {
        id: markers
        histogram: view.histogram
        clipping: view.clipping
        isShadowClipped: view.isShadowClipped
        isHighlightClipped: view.isHighlightClipped
        onWrite: (clipping) => view.write(clipping)
    }

    HistogramPlot {
        id: plot
        objectName: "histogramPlot"
        anchors.fill: parent
        histogram: view.histogram
        compact: view.compact
    }

    Item {
        id: markerRow
        x: 5
        y: view.compact ? 2 : 3
        width: view.width - 10
        height: Math.max(shadowMarker.height, caption.implicitHeight)

        HistogramMarker { id: shadowMarker; shadows: true; anchors.left: parent.left }
        KitLabel {
            id: caption
            objectName: "histogramCaption"
            visible: !view.compact
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(parent.width - 2 * (shadowMarker.width + 8), 0))
            text: markers.hasHistogram ? "RGB · Luma" : "Analyzing…"
            font.family: "monospace"
            font.pixelSize: 9
            color: QuorvelPalette.muted
            opacity: 0.8
            maximumLineCount: 1
        }
        HistogramMarker { id: highlightMarker; shadows: false; anchors.right: parent.right }
    }

    component HistogramMarker: Item {
        id: marker
        required property bool shadows
        readonly property bool on: markers.hasClipping && markers.overlayOn(shadows)
        objectName: shadows ? "shadowMarker" : "highlightMarker"
        readonly property int revision: markers.revision
        readonly property string symbolName: { revision; return markers.symbol(shadows) }
        readonly property string helpText: { revision; return markers.help(shadows) }
        anchors.verticalCenter: parent.verticalCenter
        width: view.compact ? 18 : 22
        height: view.compact ? 16 : 18

        Rectangle {
            anchors.fill: parent
            visible: marker.on
            radius: 4
            readonly property color tone: markers.sideColor(marker.shadows)
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.22)
            border.width: 0.75
            border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.75)
        }
        Symbol {
            anchors.centerIn: parent
            name: marker.symbolName
            size: view.compact ? 8 : 9
            color: { marker.revision; return markers.symbolColor(marker.shadows) }
        }
        QuorvelHover { visible: markers.hasClipping; cornerRadius: 4 }
        HoverHandler { id: helpHover }
        QuorvelToolTip {
            text: marker.helpText
            visible: helpHover.hovered
            delay: 800
        }
        Accessible.role: markers.hasClipping ? Accessible.Button : Accessible.StaticText
        Accessible.name: markers.hasClipping ? markers.accessibilityLabel(marker.shadows) : marker.helpText
        Accessible.description: { marker.revision; return markers.hasClipping ? markers.accessibilityValue(marker.shadows) : "" }
        Accessible.onPressAction: markers.toggleOverlay(marker.shadows)
        TapHandler { enabled: markers.hasClipping; onTapped: markers.toggleOverlay(marker.shadows) }
    }
}
