import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The band under the filter bar while an AI Cull runs (its progress and Cancel) or after it
// ended (its summary, Show Picks, Review Rejected, Undo and dismiss).
Rectangle {
    id: banner
    objectName: "aiCullBanner"
    implicitHeight: content.implicitHeight + 18
    color: QuorvelPalette.panel
    readonly property AICullBannerLogic logic: AICullBannerLogic { model: Env.model }
    readonly property var t: logic.texts
    readonly property bool running: t.form === "progress"
    readonly property bool summary: t.form === "summary"

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 12

        Symbol {
            name: "sparkles"
            size: 12
            font.weight: Font.DemiBold
            color: QuorvelPalette.amber
        }

        ColumnLayout {
            visible: banner.running
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                spacing: 8
                KitLabel {
                    objectName: "progressText"
                    text: banner.t.progressText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                KitLabel {
                    objectName: "progressDetail"
                    visible: banner.t.progressDetail !== ""
                    text: banner.t.progressDetail
                    font.family: "monospace"
                    font.pixelSize: 10
                    color: QuorvelPalette.muted
                }
            }
            QuorvelProgressBar {
                objectName: "progressBar"
                from: 0
                to: banner.t.progressTotal
                value: banner.t.progressValue
                Layout.fillWidth: true
                Layout.maximumWidth: 320
                Layout.preferredWidth: 320
            }
        }

        ColumnLayout {
            visible: banner.summary
            spacing: 2
            Layout.fillWidth: true
            KitLabel {
                objectName: "summaryHeadline"
                text: banner.t.headline
                font.pixelSize: 12
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            KitLabel {
                objectName: "summaryDetail"
                text: banner.t.detail
                font.pixelSize: 11
                font.weight: Font.Medium
                color: QuorvelPalette.muted
                Layout.fillWidth: true
            }
        }

        BarButton {
            objectName: "bannerCancel"
            visible: banner.running
            text: "Cancel"
            onClicked: banner.logic.cancel()
        }
        BarButton {
            objectName: "showPicks"
            visible: banner.summary && banner.t.showPicksTitle !== ""
            prominent: true
            text: banner.t.showPicksTitle
            onClicked: banner.logic.showPicks()
        }
        BarButton {
            objectName: "reviewRejected"
            visible: banner.summary && banner.t.reviewRejectedTitle !== ""
            text: banner.t.reviewRejectedTitle
            onClicked: banner.logic.reviewRejected()
        }
        BarButton {
            objectName: "bannerUndo"
            visible: banner.summary
            enabled: banner.t.undoEnabled
            text: "Undo"
            onClicked: banner.logic.undo()
        }
        Rectangle {
            objectName: "dismissSummary"
            visible: banner.summary
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            radius: 4
            color: dismissMouse.containsMouse ? QuorvelPalette.control : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: "Dismiss AI Cull summary"
            Accessible.onPressAction: banner.logic.dismiss()
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 10
                font.weight: Font.DemiBold
                color: QuorvelPalette.muted
            }
            MouseArea {
                id: dismissMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: banner.logic.dismiss()
            }
        }
    }
}
