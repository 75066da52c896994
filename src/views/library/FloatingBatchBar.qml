import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The floating capsule of batch actions over the photo area while two or more photos are
// selected: the count, pick and reject, the rating, label, film and preset menus, Sync…,
// Compare, Survey and Edit. It slides up and fades in (and back out) in the same eased 0.2 s
// as the grid's bottom padding. Every title and action is the logic's.
Item {
    id: bar
    objectName: "batchBar"
    readonly property BatchBarLogic logic: BatchBarLogic { model: Env.model }
    readonly property bool up: logic.shown
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 18
    width: implicitWidth
    height: implicitHeight
    opacity: up ? 1 : 0
    visible: opacity > 0
    enabled: up
    transform: Translate {
        y: bar.up ? 0 : bar.height + 16
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    // The shadow: black 0.45 spread about 14 points, 6 down.
    Repeater {
        model: 4
        Rectangle {
            x: -(index + 1) * 3
            y: 6 - (index + 1) * 3
            width: bar.width + (index + 1) * 6
            height: bar.height + (index + 1) * 6
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.45 / (index + 2))
        }
    }
    GlassCapsule { anchors.fill: parent }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 10

        KitLabel {
            objectName: "batchCount"
            text: bar.logic.countText
            font.family: "monospace"
            font.pixelSize: 11
            color: QuorvelPalette.amber
        }
        Hairline { axis: Qt.Vertical; Layout.preferredHeight: 16 }
        BarButton {
            objectName: "batchPick"
            text: "Pick"
            symbol: "flag.fill"
            help: "Pick selected (P)"
            onClicked: bar.logic.pick()
        }
        BarButton {
            objectName: "batchReject"
            text: "Reject"
            symbol: "xmark"
            help: "Reject selected (X)"
            onClicked: bar.logic.reject()
        }
        BatchMenuButton {
            objectName: "batchRating"
            text: "Rating"
            menu: QuorvelMenu {
                id: ratingMenu
                objectName: "batchRatingMenu"
                Instantiator {
                    model: bar.logic.ratingEntries
                    delegate: MenuItem {
                        required property string modelData
                        required property int index
                        text: modelData
                        onTriggered: bar.logic.rate(index)
                    }
                    onObjectAdded: (index, object) => ratingMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => ratingMenu.removeItem(object)
                }
            }
        }
        BatchMenuButton {
            objectName: "batchLabel"
            text: "Label"
            menu: QuorvelMenu {
                id: labelMenu
                objectName: "batchLabelMenu"
                Instantiator {
                    model: bar.logic.labelEntries
                    delegate: MenuItem {
                        required property string modelData
                        required property int index
                        text: modelData
                        onTriggered: bar.logic.label(index)
                    }
                    onObjectAdded: (index, object) => labelMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => labelMenu.removeItem(object)
                }
            }
        }
        Hairline { axis: Qt.Vertical; Layout.preferredHeight: 16 }
        BatchMenuButton {
            objectName: "batchFilm"
            text: "Film"
            menu: QuorvelMenu {
                id: filmMenu
                objectName: "batchFilmMenu"
                Instantiator {
                    model: bar.logic.filmEntries
                    delegate: MenuItem {
                        required property var modelData
                        text: modelData.title
                        onTriggered: bar.logic.applyFilm(modelData.id)
                    }
                    onObjectAdded: (index, object) => filmMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => filmMenu.removeItem(object)
                }
            }
        }
        BatchMenuButton {
            objectName: "batchPreset"
            text: "Preset"
            menu: QuorvelMenu {
                id: presetMenu
                objectName: "batchPresetMenu"
                Instantiator {
                    model: bar.logic.presetItems
                    delegate: PresetMenuRow {
                        required property var modelData
                        row: modelData
                        onTriggered: bar.logic.applyPreset(modelData.id, modelData.user)
                    }
                    onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                }
            }
        }
        BarButton {
            objectName: "batchSync"
            text: "Sync\u2026"
            onClicked: bar.logic.sync()
        }
        BarButton {
            objectName: "batchCompare"
            text: "Compare"
            onClicked: bar.logic.compare()
        }
        BarButton {
            objectName: "batchSurvey"
            text: "Survey"
            onClicked: bar.logic.survey()
        }
        BarButton {
            objectName: "batchEdit"
            text: "Edit"
            prominent: true
            onClicked: bar.logic.edit()
        }
    }
}
