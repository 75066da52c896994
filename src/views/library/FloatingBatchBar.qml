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
                entries: bar.logic.ratingEntries
                onChosen: (index, entry) => bar.logic.rate(index)
            }
        }
        BatchMenuButton {
            objectName: "batchLabel"
            text: "Label"
            menu: QuorvelMenu {
                id: labelMenu
                objectName: "batchLabelMenu"
                entries: bar.logic.labelEntries
                onChosen: (index, entry) => bar.logic.label(index)
            }
        }
        Hairline { axis: Qt.Vertical; Layout.preferredHeight: 16 }
        BatchMenuButton {
            objectName: "batchFilm"
            text: "Film"
            menu: QuorvelMenu {
                id: filmMenu
                objectName: "batchFilmMenu"
                entries: bar.logic.filmEntries
                onChosen: (index, entry) => bar.logic.applyFilm(entry.id)
            }
        }
        BatchMenuButton {
            objectName: "batchPreset"
            text: "Preset"
            menu: QuorvelMenu {
                id: presetMenu
                objectName: "batchPresetMenu"
                entries: bar.logic.presetItems
                onChosen: (index, entry) => bar.logic.applyPreset(entry.id, entry.user)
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
