import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Editor

// The floating toolbar over the canvas: zoom menu, before/after button and menu, clipping
// switch, the three canvas tools and "Describe" (Ctrl+K). Every text, state and action comes
// from CanvasHUDLogic; this file only lays out and binds.
Item {
    id: hud
    objectName: "canvasHUD"
    property alias logic: hudLogic
    implicitWidth: capsule.width
    implicitHeight: capsule.height
    width: implicitWidth
    height: implicitHeight

    CanvasHUDLogic { id: hudLogic; model: Env.model }

    // The look bar's key, window-wide while the HUD exists.
    Shortcut {
        objectName: "describeShortcut"
        sequence: "Ctrl+K"
        context: Qt.WindowShortcut
        onActivated: hudLogic.toggleLookBar()
    }

    // The drop shadow below the capsule.
    Rectangle {
        x: capsule.x
        y: capsule.y + 4
        width: capsule.width
        height: capsule.height
        radius: height / 2
        color: "black"
        opacity: 0.22
    }

    GlassCapsule {
        id: capsule
        width: items.implicitWidth + 16
        height: items.implicitHeight + 8

        Row {
            id: items
            anchors.centerIn: parent
            spacing: 4

            // 1. Zoom menu.
            HUDButton {
                id: zoomButton
                objectName: "hudZoom"
                help: hudLogic.zoomHelp
                onActivated: zoomMenu.popup(zoomButton, 0, -zoomMenu.implicitHeight - 4)
                Row {
                    spacing: 3
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 5
                    bottomPadding: 5
                    KitLabel {
                        objectName: "hudZoomLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: hudLogic.zoomLabel
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: hudLogic.zoomAccent ? QuorvelPalette.amber : QuorvelPalette.paper
                    }
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "chevron.up.chevron.down"; size: 9; color: QuorvelPalette.muted }
                }
                QuorvelMenu {
                    id: zoomMenu
                    objectName: "hudZoomMenu"
                    QuorvelMenuItem { objectName: "zoomItem0"; text: hudLogic.zoomItems[0].title; onTriggered: hudLogic.chooseZoomItem(0) }
                    MenuSeparator {
                        contentItem: Rectangle { implicitHeight: 1; color: QuorvelPalette.hairline }
                    }
                    QuorvelMenuItem { objectName: "zoomItem2"; text: hudLogic.zoomItems[2].title; onTriggered: hudLogic.chooseZoomItem(2) }
                    QuorvelMenuItem { objectName: "zoomItem3"; text: hudLogic.zoomItems[3].title; onTriggered: hudLogic.chooseZoomItem(3) }
                    QuorvelMenuItem { objectName: "zoomItem4"; text: hudLogic.zoomItems[4].title; onTriggered: hudLogic.chooseZoomItem(4) }
                    QuorvelMenuItem { objectName: "zoomItem5"; text: hudLogic.zoomItems[5].title; onTriggered: hudLogic.chooseZoomItem(5) }
                }
            }

            HUDDivider {}

            // 3. Before/after: a click cycles; press and hold or a secondary click opens the menu.
            HUDButton {
                id: modeButton
                objectName: "hudBeforeAfter"
                help: hudLogic.beforeAfterHelp
                menuOnHold: true
                onActivated: hudLogic.cycleBeforeAfter()
                onMenuRequested: modeMenu.popup(modeButton, 0, -modeMenu.implicitHeight - 4)
                Row {
                    spacing: 4
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 5
                    bottomPadding: 5
                    Symbol {
                        objectName: "hudModeSymbol"
                        anchors.verticalCenter: parent.verticalCenter
                        name: hudLogic.modeSymbol
                        size: 12
                        color: hudLogic.modeAccent ? QuorvelPalette.amber : QuorvelPalette.paper
                    }
                    KitLabel {
                        objectName: "hudModeTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: hudLogic.modeShortTitle
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: hudLogic.modeAccent ? QuorvelPalette.amber : QuorvelPalette.paper
                    }
                }
                QuorvelMenu {
                    id: modeMenu
                    objectName: "hudModeMenu"
                    BeforeAfterMenuItem { objectName: "modeItem0"; entry: hudLogic.beforeAfterItems[0]; onTriggered: hudLogic.chooseBeforeAfter(entry.mode) }
                    BeforeAfterMenuItem { objectName: "modeItem1"; entry: hudLogic.beforeAfterItems[1]; onTriggered: hudLogic.chooseBeforeAfter(entry.mode) }
                    BeforeAfterMenuItem { objectName: "modeItem2"; entry: hudLogic.beforeAfterItems[2]; onTriggered: hudLogic.chooseBeforeAfter(entry.mode) }
                    BeforeAfterMenuItem { objectName: "modeItem3"; entry: hudLogic.beforeAfterItems[3]; onTriggered: hudLogic.chooseBeforeAfter(entry.mode) }
                }
            }

            HUDToolButton { objectName: "hudClipping"; symbol: hudLogic.clippingSymbol; active: hudLogic.clippingOn; help: hudLogic.clippingHelp; onActivated: hudLogic.toggleClipping() }

            HUDDivider {}

            HUDToolButton { objectName: "hudCrop"; symbol: "crop"; active: hudLogic.cropActive; help: hudLogic.cropHelp; onActivated: hudLogic.toggleTool("crop") }
            HUDToolButton { objectName: "hudMasks"; symbol: "circle.dashed"; active: hudLogic.masksActive; help: hudLogic.masksHelp; onActivated: hudLogic.toggleTool("masks") }
            HUDToolButton { objectName: "hudHeal"; symbol: "bandage"; active: hudLogic.healActive; help: hudLogic.healHelp; onActivated: hudLogic.toggleTool("heal") }

            HUDDivider {}

            // 10. "Describe": the look bar on and off.
            HUDButton {
                objectName: "hudDescribe"
                help: hudLogic.describeHelp
                onActivated: hudLogic.toggleLookBar()
                Rectangle {
                    width: describeRow.width
                    height: describeRow.height
                    radius: height / 2
                    color: hudLogic.lookBarOn ? QuorvelPalette.amber : "transparent"
                    Row {
                        id: describeRow
                        spacing: 4
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 5
                        bottomPadding: 5
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "sparkles"
                            size: 12
                            color: hudLogic.lookBarOn ? QuorvelPalette.background : QuorvelPalette.paper
                        }
                        KitLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Describe"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: hudLogic.lookBarOn ? QuorvelPalette.background : QuorvelPalette.paper
                        }
                    }
                }
            }
        }
    }

    component HUDDivider: Hairline {
        axis: Qt.Vertical
        height: 14
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    // A HUD item: its content, the capsule-shaped hover highlight with the pointing hand, the
    // help text, and a click (`activated`); with `menuOnHold`, press and hold or a secondary
    // click asks for the menu instead.
    component HUDButton: Item {
        id: button
        default property alias content: holder.data
        property string help
        property bool menuOnHold: false
        signal activated()
        signal menuRequested()
        implicitWidth: holder.childrenRect.width
        implicitHeight: holder.childrenRect.height
        width: implicitWidth
        height: implicitHeight
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        Item { id: holder; anchors.fill: parent }
        QuorvelHover { id: hover; cornerRadius: 99 }
        QuorvelToolTip {
            text: button.help
            visible: hover.isHovered && button.help !== ""
            delay: 600
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: button.menuOnHold ? (Qt.LeftButton | Qt.RightButton) : Qt.LeftButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton) button.menuRequested()
                else button.activated()
            }
            onPressAndHold: (mouse) => {
                if (button.menuOnHold) button.menuRequested()
                else mouse.accepted = false
            }
        }
    }

    // Items 4 and 6 to 8: a symbol in a 28 x 24 capsule, amber on an amber wash while active.
    component HUDToolButton: HUDButton {
        id: tool
        property string symbol
        property bool active: false
        Rectangle {
            objectName: tool.objectName + "Capsule"
            width: 28
            height: 24
            radius: 12
            color: tool.active ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.18) : "transparent"
            Symbol {
                anchors.centerIn: parent
                name: tool.symbol
                size: 13
                color: tool.active ? QuorvelPalette.amber : QuorvelPalette.paper
            }
        }
    }

    // A before/after mode: its symbol and menu title, then the checkmark on the current mode.
    component BeforeAfterMenuItem: QuorvelMenuItem {
        property var entry: ({ mode: "", title: "", symbol: "", checked: false })
        text: entry.title
        symbol: entry.symbol
        marked: entry.checked
    }
}
