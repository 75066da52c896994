import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Shell

// Hosts one named slot's content, or a plain pane naming the feature while nothing fills it.
// Content that declares `slotHost` gets this host: its `model`, its `argument` and `dismiss()`.
Item {
    id: host
    property string slotName
    property var argument
    readonly property var model: Env.model
    readonly property url source: ViewSlots.source(slotName)
    property bool showsPlaceholder: true
    // Content that declares `dismissible` decides whether its sheet closes on Escape.
    readonly property bool dismissible: !loader.item || loader.item.dismissible !== false
    signal dismissed()
    // The content's own size, so a sheet around the host can fit it.
    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    function dismiss() { host.dismissed() }

    Loader {
        id: loader
        objectName: "slot" + host.slotName
        anchors.fill: parent
        active: host.source.toString() !== ""
        source: host.source
        onLoaded: if (item.hasOwnProperty("slotHost")) item.slotHost = host
    }

    Rectangle {
        objectName: "placeholder" + host.slotName
        visible: !loader.active && host.showsPlaceholder
        anchors.fill: parent
        color: QuorvelPalette.panel
        border.color: QuorvelPalette.hairline
        KitLabel {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            text: ViewSlots.placeholderText(host.slotName)
            color: QuorvelPalette.muted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
