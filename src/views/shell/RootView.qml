import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Shell

// The main window's whole content: sidebar, detail and inspector columns, the toolbar with
// the search field, the smart-import bar, the drop target, the six sheets, the remove
// confirmation, the toast and the library alert. Everything it shows is the model's state.
Item {
    id: root
    objectName: "rootView"
    readonly property var model: Env.model
    readonly property RootViewState view: RootViewState { objectName: "rootViewState"; model: Env.model }
    // Eased stand-in for the column spring: 1 shows the sidebar, 0 hides it.
    property real sidebarReveal: view.sidebarVisible ? 1 : 0
    Behavior on sidebarReveal { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    DropArea {
        objectName: "dropTarget"
        anchors.fill: parent
        onDropped: (drop) => {
            root.view.drop(drop.urls, drop.hasText ? drop.text : "")
            drop.accept(Qt.CopyAction)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MainToolbar {
            Layout.fillWidth: true
            editWorkspace: root.view.editWorkspace
        }

        SplitView {
            id: split
            objectName: "columns"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            SlotHost {
                objectName: "sidebarColumn"
                slotName: "SidebarView"
                visible: root.sidebarReveal > 0
                clip: true
                SplitView.minimumWidth: 208 * root.sidebarReveal
                SplitView.preferredWidth: 232 * root.sidebarReveal
                SplitView.maximumWidth: 290 * root.sidebarReveal
            }

            Item {
                objectName: "detailColumn"
                SplitView.fillWidth: true
                Rectangle { anchors.fill: parent; color: QuorvelPalette.background }
                QuorvelGrain { anchors.fill: parent }
                SlotHost {
                    objectName: "detailContent"
                    anchors.fill: parent
                    slotName: root.view.editWorkspace ? "EditView" : "LibraryGridView"
                }
            }

            SlotHost {
                id: inspector
                objectName: "inspectorColumn"
                slotName: root.view.editWorkspace ? "EditPanel" : "InfoPanel"
                visible: root.model ? root.model.showInspector : false
                clip: true
                // The divider may be dragged past the minimum (see below).
                SplitView.minimumWidth: 0
                SplitView.preferredWidth: 316
                SplitView.maximumWidth: 420
                Connections {
                    target: split
                    // When the drag ends, after the split view has stored the dragged width:
                    // below half the minimum the column closes (and will open again at its
                    // ideal width); short of that it comes back to the minimum.
                    function onResizingChanged() {
                        if (split.resizing) return
                        Qt.callLater(() => {
                            if (!inspector.visible) return
                            if (root.view.inspectorClosesAt(inspector.width)) {
                                inspector.SplitView.preferredWidth = 316
                                root.model.showInspector = false
                            } else if (inspector.width < 280) {
                                inspector.SplitView.preferredWidth = 280
                            }
                        })
                    }
                }
            }
        }

        Rectangle {
            objectName: "smartImportBar"
            visible: root.model ? root.model.smartImportRunning : false
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 16
            color: QuorvelPalette.raised
            Hairline { anchors.top: parent.top }
            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 10
                BusyIndicator { running: parent.visible; implicitWidth: 16; implicitHeight: 16 }
                KitLabel {
                    objectName: "smartImportProgress"
                    text: root.model ? root.model.smartImportProgress : ""
                    color: QuorvelPalette.paper
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "stopAnalysis"
                    text: "Stop Analysis"
                    font.pixelSize: 11
                    onClicked: root.model.stopSmartImportAnalysis()
                }
            }
        }
    }

    // The toast, over the whole window at the bottom centre.
    Toast {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 80
    }

    SlotSheet {
        objectName: "importSheet"
        slotName: "ImportSheet"
        shown: root.view.importShown
        identity: root.view.importSourceID
        argument: root.model ? root.model.importSource : undefined
        onClosedByUser: root.view.dismissImport()
    }
    SlotSheet {
        objectName: "handoffSheet"
        slotName: "HandoffSheet"
        shown: root.model ? root.model.showHandoff : false
        onClosedByUser: root.model.showHandoff = false
    }
    SlotSheet {
        objectName: "iPhoneSyncSheet"
        slotName: "PairingSheet"
        shown: root.model ? root.model.showIPhoneSync : false
        argument: "iPhoneSync"
        onClosedByUser: root.model.showIPhoneSync = false
    }
    SlotSheet {
        objectName: "exportSheet"
        slotName: "ExportSheet"
        shown: root.model ? root.model.showExport : false
        argumentAtOpen: () => root.view.targetIDs()
        onClosedByUser: root.model.showExport = false
    }
    SlotSheet {
        objectName: "syncSheet"
        slotName: "SyncSheet"
        shown: root.model ? root.model.showSync : false
        argument: "sync"
        onClosedByUser: root.model.showSync = false
    }
    SlotSheet {
        objectName: "copySettingsSheet"
        slotName: "SyncSheet"
        shown: root.model ? root.model.showCopySettings : false
        argument: "copy"
        onClosedByUser: root.model.showCopySettings = false
    }

    // The two dialogs exist only while shown, so their buttons never stand in for others'.
    Loader {
        objectName: "removeConfirmationHost"
        active: root.model ? root.model.confirmRemove : false
        anchors.fill: parent
        sourceComponent: AlertDialog {
            objectName: "removeConfirmation"
            message: root.view.removeTitle
            informative: root.view.removeMessage
            buttons: root.view.removeOffersTrash
                     ? ["Remove from Library", "Remove and Move Library Copies to Trash", "Cancel"]
                     : ["Remove from Library", "Cancel"]
            closePolicy: Popup.CloseOnEscape
            focus: true
            Component.onCompleted: open()
            onChosen: (index) => {
                if (index === 0) root.view.confirmRemoval(false)
                else if (index === 1 && root.view.removeOffersTrash) root.view.confirmRemoval(true)
            }
            // After the chosen action has run: closing ends this dialog's context.
            onClosed: Qt.callLater(() => { if (root.model && root.model.confirmRemove) root.model.confirmRemove = false })
        }
    }

    Loader {
        objectName: "libraryAlertHost"
        active: root.view.libraryAlertShown
        anchors.fill: parent
        sourceComponent: AlertDialog {
            objectName: "libraryAlert"
            message: "Library"
            informative: root.view.libraryError
            buttons: ["OK"]
            focus: true
            Component.onCompleted: open()
            onClosed: Qt.callLater(() => root.view.clearLibraryError())
        }
    }
}
