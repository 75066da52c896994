import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The compare view: the toolbar (zoom for both panes, Swap, Pick Left, Pick Right, Next
// Candidate) over the "SELECT" pane and the "CANDIDATE" pane side by side. The logic decides
// both photos and every action; being created is the view's appearance, so the zoom starts at
// fit each time the view is shown.
Item {
    id: compare
    objectName: "compareView"
    readonly property CompareLogic logic: CompareLogic { model: Env.model }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "compareToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            color: Qt.rgba(QuorvelPalette.raised.r, QuorvelPalette.raised.g, QuorvelPalette.raised.b, 0.85)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                KitLabel {
                    text: "SELECT vs. CANDIDATE"
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.letterSpacing: 1.6
                    color: QuorvelPalette.muted
                }
                Item { Layout.fillWidth: true }
                BarButton {
                    objectName: "compareZoom"
                    checkable: true
                    checked: compare.logic.syncedZoom
                    onToggled: compare.logic.syncedZoom = checked
                    text: compare.logic.zoomTitle
                    symbol: "magnifyingglass"
                    tint: checked ? QuorvelPalette.amber : QuorvelPalette.paper
                }
                BarButton {
                    objectName: "compareSwap"
                    enabled: compare.logic.canSwap
                    text: "Swap"
                    symbol: "arrow.left.arrow.right"
                    onClicked: compare.logic.swap()
                }
                BarButton {
                    objectName: "comparePickLeft"
                    enabled: compare.logic.canPickLeft
                    text: "Pick Left"
                    symbol: "flag.fill"
                    onClicked: compare.logic.pickLeft()
                }
                BarButton {
                    objectName: "comparePickRight"
                    enabled: compare.logic.canPickRight
                    text: "Pick Right"
                    symbol: "flag.fill"
                    onClicked: compare.logic.pickRight()
                }
                BarButton {
                    objectName: "compareNext"
                    enabled: compare.logic.canNext
                    text: "Next Candidate"
                    symbol: "chevron.right"
                    onClicked: compare.logic.nextCandidate()
                }
            }
        }

        Hairline { Layout.fillWidth: true }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: QuorvelPalette.well

            RowLayout {
                anchors.fill: parent
                spacing: 1
                ComparePane {
                    objectName: "compareSelect"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    logic: compare.logic
                    info: compare.logic.selectPane
                }
                Hairline { axis: Qt.Vertical; Layout.fillHeight: true }
                ComparePane {
                    objectName: "compareCandidate"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    logic: compare.logic
                    info: compare.logic.candidatePane
                    candidate: true
                }
            }
        }
    }
}
