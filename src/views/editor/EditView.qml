import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Editor

// The develop workspace's centre: the canvas of the active photo, the look bar while it is on,
// the edit bar and the filmstrip, each behind a hairline; the empty state without a photo.
// The canvas is one item for as long as a photo is active: a new photo only sets its photoID.
Rectangle {
    id: view
    objectName: "editView"
    color: QuorvelPalette.well

    EditViewState { id: viewState; model: Env.model }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            objectName: "canvasPlace"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: viewState.hasActivePhoto
            visible: active
            sourceComponent: PhotoCanvas { photoID: viewState.activePhotoID }
        }
        EmptyEditView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !viewState.hasActivePhoto
            viewLogic: viewState
        }
        Hairline { objectName: "lookBarHairline"; Layout.fillWidth: true; visible: viewState.hasActivePhoto && viewState.lookBarShown }
        // The on-device look bar (Quorvel.AIBar), made anew each time it is shown.
        Item {
            objectName: "lookBarPlace"
            Layout.fillWidth: true
            Layout.preferredHeight: lookBar.item ? lookBar.item.implicitHeight : 44
            visible: viewState.hasActivePhoto && viewState.lookBarShown
            Loader {
                id: lookBar
                anchors.fill: parent
                active: parent.visible
                source: "qrc:/qt/qml/Quorvel/AIBar/AIBar.qml"
            }
        }
        Hairline { Layout.fillWidth: true; visible: viewState.hasActivePhoto }
        Item {
            objectName: "editBarPlace"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            visible: viewState.hasActivePhoto
            EditBar { anchors.fill: parent }
        }
        Hairline { Layout.fillWidth: true }
        Item {
            objectName: "filmstripPlace"
            Layout.fillWidth: true
            Layout.preferredHeight: 92
            Filmstrip { anchors.fill: parent }
        }
    }
}
