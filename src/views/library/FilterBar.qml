import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The 46-point strip atop the library's detail area: the source title, the view-mode switch,
// the scrolling row of filter chips and menus, the sort key and direction, and in grid mode
// the thumbnail-size slider. Every state and write is the logic's.
Rectangle {
    id: bar
    objectName: "filterBar"
    implicitHeight: 46
    color: QuorvelPalette.raised
    readonly property FilterBarLogic logic: FilterBarLogic { model: Env.model }
    readonly property var t: logic.texts

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10

        KitLabel {
            id: sourceTitle
            objectName: "sourceTitle"
            text: bar.t.sourceTitle
            font.family: "serif"
            font.italic: true
            font.pixelSize: 20
            elide: Text.ElideMiddle
            Layout.maximumWidth: 260
            QuorvelToolTip {
                text: sourceTitle.text
                visible: titleHover.hovered
                delay: 600
            }
            HoverHandler { id: titleHover }
        }

        Rectangle {
            objectName: "viewModeSwitch"
            Layout.preferredWidth: 128
            Layout.preferredHeight: 24
            radius: 6
            color: QuorvelPalette.control
            border.color: QuorvelPalette.hairline
            Accessible.role: Accessible.PageTabList
            Accessible.name: "View Mode"
            Row {
                anchors.fill: parent
                anchors.margins: 2
                Repeater {
                    model: bar.logic.viewModes
                    Rectangle {
                        objectName: "viewMode" + index
                        width: (parent.width) / 4
                        height: parent.height
                        radius: 5
                        color: index === bar.t.viewMode ? QuorvelPalette.raised : "transparent"
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.help
                        Accessible.checked: index === bar.t.viewMode
                        Symbol {
                            anchors.centerIn: parent
                            name: modelData.symbol
                            size: 13
                            color: index === bar.t.viewMode ? QuorvelPalette.paper : QuorvelPalette.muted
                        }
                        QuorvelToolTip {
                            text: modelData.help
                            visible: segmentMouse.containsMouse
                            delay: 600
                        }
                        MouseArea {
                            id: segmentMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: bar.logic.trigger("viewMode", index)
                        }
                    }
                }
            }
        }

        Flickable {
            objectName: "chipRow"
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            Layout.preferredHeight: chips.implicitHeight + 4
            contentWidth: chips.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chips
                y: 2
                spacing: 6
                FilterChip {
                    objectName: "chipAll"
                    title: "All"
                    on: bar.t.allOn
                    onClicked: bar.logic.trigger("all")
                }
                FilterChip {
                    objectName: "chipUnflagged"
                    title: "Unflagged"
                    on: bar.t.unflaggedOn
                    onClicked: bar.logic.trigger("unflagged")
                }
                FilterChip {
                    objectName: "chipPicks"
                    title: "Picks"
                    on: bar.t.picksOn
                    onClicked: bar.logic.trigger("picks")
                }
                FilterChip {
                    id: ratingChip
                    objectName: "chipRating"
                    title: bar.t.ratingLabel
                    on: bar.t.ratingOn
                    onClicked: ratingMenu.popup(ratingChip, 0, ratingChip.height)
                    QuorvelMenu {
                        id: ratingMenu
                        objectName: "ratingMenu"
                        Action { text: bar.logic.ratingEntries[0]; onTriggered: bar.logic.trigger("rating", 0) }
                        MenuSeparator {}
                        Action { text: bar.logic.ratingEntries[1]; onTriggered: bar.logic.trigger("rating", 1) }
                        Action { text: bar.logic.ratingEntries[2]; onTriggered: bar.logic.trigger("rating", 2) }
                        Action { text: bar.logic.ratingEntries[3]; onTriggered: bar.logic.trigger("rating", 3) }
                        Action { text: bar.logic.ratingEntries[4]; onTriggered: bar.logic.trigger("rating", 4) }
                        Action { text: bar.logic.ratingEntries[5]; onTriggered: bar.logic.trigger("rating", 5) }
                    }
                }
                FilterChip {
                    id: colorChip
                    objectName: "chipColor"
                    title: bar.t.colorLabel
                    on: bar.t.colorOn
                    swatchShown: bar.t.colorSwatch > 0
                    swatch: QuorvelPalette.labelColor(bar.t.colorSwatch)
                    onClicked: colorMenu.popup(colorChip, 0, colorChip.height)
                    QuorvelMenu {
                        id: colorMenu
                        objectName: "colorMenu"
                        Action { text: bar.logic.colorEntries[0]; onTriggered: bar.logic.trigger("color", 0) }
                        MenuSeparator {}
                        Action { text: bar.logic.colorEntries[1]; onTriggered: bar.logic.trigger("color", 1) }
                        Action { text: bar.logic.colorEntries[2]; onTriggered: bar.logic.trigger("color", 2) }
                        Action { text: bar.logic.colorEntries[3]; onTriggered: bar.logic.trigger("color", 3) }
                        Action { text: bar.logic.colorEntries[4]; onTriggered: bar.logic.trigger("color", 4) }
                        Action { text: bar.logic.colorEntries[5]; onTriggered: bar.logic.trigger("color", 5) }
                    }
                }
                FilterChip {
                    objectName: "chipRAW"
                    title: "RAW"
                    on: bar.t.rawOn
                    onClicked: bar.logic.trigger("raw")
                }
                FilterChip {
                    objectName: "chipShowRejected"
                    title: "Show Rejected"
                    on: bar.t.showRejectedOn
                    onClicked: bar.logic.trigger("showRejected")
                }
                FilterChip {
                    objectName: "chipUnrated"
                    visible: bar.t.unratedShown
                    removable: true
                    title: "Unrated"
                    help: "Clear Unrated filter"
                    onClicked: bar.logic.trigger("clearUnrated")
                }
                FilterChip {
                    objectName: "chipUnedited"
                    visible: bar.t.uneditedShown
                    removable: true
                    title: "Unedited"
                    help: "Clear Unedited filter"
                    onClicked: bar.logic.trigger("clearUnedited")
                }
            }
        }

        Item { Layout.minimumWidth: 4; Layout.preferredWidth: 4 }

        ComboBox {
            objectName: "sortMenu"
            Layout.preferredWidth: 118
            Layout.preferredHeight: 24
            model: bar.logic.sortTitles
            currentIndex: bar.t.sort
            font.family: "Inter"
            font.pixelSize: 11
            Accessible.name: "Sort"
            onActivated: (index) => bar.logic.trigger("sort", index)
            contentItem: KitLabel {
                leftPadding: 8
                text: parent.displayText
                font.pixelSize: 11
                verticalAlignment: Text.AlignVCenter
            }
            indicator: Symbol {
                x: parent.width - width - 6
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                size: 11
                color: QuorvelPalette.muted
            }
            background: Rectangle {
                radius: 5
                color: QuorvelPalette.control
                border.color: QuorvelPalette.hairline
            }
        }

        Rectangle {
            objectName: "sortDirection"
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            radius: 4
            color: directionMouse.containsMouse ? QuorvelPalette.control : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: bar.t.directionLabel
            Accessible.onPressAction: bar.logic.trigger("direction")
            QuorvelToolTip {
                text: "Sort direction"
                visible: directionMouse.containsMouse
                delay: 600
            }
            Symbol {
                anchors.centerIn: parent
                name: bar.t.ascending ? "arrow.up" : "arrow.down"
                size: 13
            }
            MouseArea {
                id: directionMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: bar.logic.trigger("direction")
            }
        }

        Symbol {
            objectName: "sizeSymbol"
            visible: bar.t.sizeSliderShown
            name: "photo"
            size: 9
            color: QuorvelPalette.muted
        }
        Slider {
            id: sizeSlider
            objectName: "sizeSlider"
            visible: bar.t.sizeSliderShown
            Layout.preferredWidth: 84
            from: bar.logic.minimumGridSize
            to: bar.logic.maximumGridSize
            value: Env.model ? Env.model.gridState.gridSize : 185
            Accessible.name: "Thumbnail size"
            onMoved: bar.logic.setGridSize(value)
            background: Rectangle {
                x: sizeSlider.leftPadding
                y: sizeSlider.topPadding + sizeSlider.availableHeight / 2 - height / 2
                width: sizeSlider.availableWidth
                height: 3
                radius: 1.5
                color: QuorvelPalette.control
                Rectangle {
                    width: sizeSlider.visualPosition * parent.width
                    height: parent.height
                    radius: 1.5
                    color: QuorvelPalette.amber
                }
            }
            handle: Rectangle {
                x: sizeSlider.leftPadding + sizeSlider.visualPosition * (sizeSlider.availableWidth - width)
                y: sizeSlider.topPadding + sizeSlider.availableHeight / 2 - height / 2
                width: 12
                height: 12
                radius: 6
                color: QuorvelPalette.paper
            }
        }
    }
}
