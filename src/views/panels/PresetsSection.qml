import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The Presets section: the built-in presets, the user's own presets with their menus, the
// bottom bar, and the New Preset and Rename Preset alerts. Decisions and alert state are
// PresetsSectionLogic's (it lives with the frame, so collapsing keeps it). Preset names come
// from files and are shown as plain text.
PanelSection {
    id: frame
    readonly property alias presets: logic

    PresetsSectionLogic {
        id: logic
        model: Env.model
        activePhoto: ActivePhoto
    }

    component Header: KitLabel {
        font.pixelSize: 9
        font.weight: Font.DemiBold
        color: QuorvelPalette.muted
    }

    Column {
        objectName: "presetsContent"
        width: parent ? parent.width : 0
        spacing: 4

        Header { text: "QUORVEL COLLECTION"; bottomPadding: 2 }

        Repeater {
            model: logic.builtInRows
            delegate: Item {
                id: builtIn
                required property string id
                required property string name
                required property string subtitle
                required property bool applied
                objectName: "professionalPreset_" + id
                width: parent.width
                height: builtInRow.implicitHeight + 10
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.description: subtitle
                Accessible.selected: applied

                Rectangle {
                    anchors.fill: parent
                    radius: 5
                    color: builtIn.applied
                           ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.12)
                           : "transparent"
                    border.width: builtIn.applied ? 0.75 : 0
                    border.color: Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.45)
                }
                QuorvelHover { cornerRadius: 5 }
                RowLayout {
                    id: builtInRow
                    x: 7
                    y: 5
                    width: parent.width - 14
                    spacing: 6
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        KitLabel {
                            objectName: "presetName"
                            width: parent.width
                            text: builtIn.name
                            font.family: "serif"
                            font.italic: true
                            font.pixelSize: 14
                            color: builtIn.applied ? QuorvelPalette.amber : QuorvelPalette.paper
                        }
                        KitLabel {
                            width: parent.width
                            text: builtIn.subtitle
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            color: QuorvelPalette.muted
                            maximumLineCount: 1
                        }
                    }
                    Symbol {
                        objectName: "appliedMark"
                        visible: builtIn.applied
                        name: "checkmark"
                        size: 12
                        font.bold: true
                        color: QuorvelPalette.amber
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) builtInMenu.popup()
                        else logic.applyBuiltIn(builtIn.id)
                    }
                }
                QuorvelMenu {
                    id: builtInMenu
                    QuorvelMenuItem {
                        text: logic.applyTitle
                        onTriggered: logic.applyBuiltInToTargets(builtIn.id)
                    }
                }
            }
        }

        Item { width: 1; height: 2 }
        Hairline { width: parent.width }
        Item { width: 1; height: 2 }

        Header { text: "YOUR PRESETS" }

        KitLabel {
            objectName: "presetsEmpty"
            visible: logic.showsEmptyText
            width: parent.width
            text: "Save a look you like and use it on any photo, here, on iPad or on iPhone."
            font.pixelSize: 11
            font.weight: Font.Medium
            color: QuorvelPalette.muted
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }

        Repeater {
            model: logic.userRows
            delegate: Item {
                id: user
                required property string id
                required property string name
                required property string lookLabel
                required property bool applied
                objectName: "userPreset_" + id
                width: parent.width
                height: userRow.implicitHeight + 8
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.selected: applied

                Rectangle {
                    anchors.fill: parent
                    radius: 5
                    color: user.applied
                           ? Qt.rgba(QuorvelPalette.amber.r, QuorvelPalette.amber.g, QuorvelPalette.amber.b, 0.12)
                           : "transparent"
                }
                QuorvelHover { id: userHover; cornerRadius: 5 }
                QuorvelToolTip {
                    text: "Click to apply. Right-click for more."
                    visible: userHover.isHovered
                    delay: 800
                }
                RowLayout {
                    id: userRow
                    x: 7
                    y: 4
                    width: parent.width - 14
                    spacing: 8
                    KitLabel {
                        objectName: "presetName"
                        Layout.fillWidth: true
                        text: user.name
                        font.family: "serif"
                        font.italic: true
                        font.pixelSize: 13
                        color: user.applied ? QuorvelPalette.amber : QuorvelPalette.paper
                    }
                    KitLabel {
                        objectName: "presetLook"
                        text: user.lookLabel
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: QuorvelPalette.muted
                    }
                    Symbol {
                        objectName: "appliedMark"
                        visible: user.applied
                        name: "checkmark"
                        size: 12
                        font.bold: true
                        color: QuorvelPalette.amber
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) userMenu.popup()
                        else logic.applyUser(user.id)
                    }
                }
                QuorvelMenu {
                    id: userMenu
                    objectName: "userPresetMenu"
                    QuorvelMenuItem { text: logic.applyTitle; onTriggered: logic.applyUserToTargets(user.id) }
                    QuorvelMenuItem { text: "Update with Current Settings"; onTriggered: logic.updateUser(user.id) }
                    QuorvelMenuItem { text: "Rename…"; onTriggered: logic.beginRename(user.id) }
                    QuorvelMenuItem { text: "Export…"; onTriggered: logic.exportUser(user.id) }
                    MenuSeparator {}
                    QuorvelMenuItem {
                        text: "Delete"
                        destructive: true
                        onTriggered: logic.deleteUser(user.id)
                    }
                }
            }
        }

        Item { width: 1; height: 4 }
        RowLayout {
            objectName: "presetsBar"
            width: parent.width
            spacing: 6
            Item {
                objectName: "newPresetButton"
                implicitWidth: newLabel.implicitWidth
                implicitHeight: newLabel.implicitHeight + 8
                Accessible.role: Accessible.Button
                Accessible.name: "New Preset"
                SymbolLabel {
                    id: newLabel
                    y: 4
                    title: "New Preset"
                    symbol: "plus"
                    pixelSize: 11
                    fontWeight: Font.Medium
                }
                MouseArea { anchors.fill: parent; onClicked: logic.beginNewPreset() }
            }
            Item { Layout.fillWidth: true; implicitHeight: 1 }
            Symbol {
                objectName: "presetsFileMenuButton"
                name: "square.and.arrow.up.on.square"
                size: 14
                color: QuorvelPalette.paper
                horizontalAlignment: Text.AlignHCenter
                Layout.preferredWidth: 26
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: "Import and Export"
                MouseArea { anchors.fill: parent; onClicked: fileMenu.popup() }
                QuorvelMenu {
                    id: fileMenu
                    objectName: "presetsFileMenu"
                    QuorvelMenuItem { objectName: "importPresetsItem"; text: "Import Presets…"; onTriggered: logic.importPresets() }
                    QuorvelMenuItem {
                        objectName: "exportAllPresetsItem"
                        text: "Export All Presets…"
                        enabled: logic.canExportAll
                        onTriggered: logic.exportAll()
                    }
                }
            }
        }
    }

    // Each flow sets the shared name before its alert opens.
    Connections {
        target: logic
        function onAlertsChanged() {
            if (logic.naming && !newAlert.visible) {
                newAlert.fieldText = logic.name
                newAlert.open()
            }
            if (logic.renameShown && !renameAlert.visible) {
                renameAlert.fieldText = logic.name
                renameAlert.open()
            }
        }
    }

    AlertDialog {
        id: newAlert
        objectName: "newPresetAlert"
        parent: frame.Window.contentItem
        message: "New Preset"
        informative: "Saves the film, strength, exposure and every adjustment. Crop stays with each photo."
        showsTextField: true
        placeholderText: "Name"
        fieldText: logic.name
        onFieldTextChanged: logic.name = fieldText
        buttons: ["Save", "Cancel"]
        onChosen: (index) => {
            if (index === 0) logic.saveNewPreset()
            else logic.cancelNewPreset()
        }
    }

    AlertDialog {
        id: renameAlert
        objectName: "renamePresetAlert"
        parent: frame.Window.contentItem
        message: "Rename Preset"
        showsTextField: true
        placeholderText: "Name"
        fieldText: logic.name
        onFieldTextChanged: logic.name = fieldText
        buttons: ["Rename", "Cancel"]
        onChosen: (index) => {
            if (index === 0) logic.confirmRename()
            else logic.cancelRename()
        }
    }
}
