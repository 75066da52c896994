import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style

// A divider between groups of menu entries.
MenuSeparator {
    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: QuorvelPalette.hairline
    }
}
