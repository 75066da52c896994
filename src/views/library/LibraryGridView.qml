import QtQuick
import QtQuick.Layouts
import Quorvel.Style
import Quorvel.Library

// The library's detail area: from top to bottom the filter bar, the AI Cull banner while a
// run or its summary is present, the photo area and the status bar, each row under a
// hairline. The photo area shows the empty state or the view mode's content, swapped without
// a transition; the bars, the banner, the batch bar, the empty state and the other modes fill
// their places as they are built.
Item {
    id: detail
    objectName: "libraryGridView"

    Rectangle {
        anchors.fill: parent
        color: QuorvelPalette.background
    }

    LibraryDetail {
        id: detailState
        model: Env.model
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "filterBarPlace"
            Layout.fillWidth: true
            implicitHeight: filterBar.implicitHeight
            FilterBar { id: filterBar; anchors.fill: parent }
        }
        Hairline { Layout.fillWidth: true }
        Item {
            objectName: "bannerPlace"
            visible: detailState.showsBanner
            Layout.fillWidth: true
            implicitHeight: banner.implicitHeight
            AICullBanner { id: banner; anchors.fill: parent }
        }
        Hairline {
            visible: detailState.showsBanner
            Layout.fillWidth: true
        }
        Item {
            id: photoArea
            objectName: "photoArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Loader {
                id: content
                objectName: "photoAreaContent"
                anchors.fill: parent
                sourceComponent: detailState.content === "grid" ? gridContent
                               : detailState.content === "empty" ? emptyContent
                               : detailState.content === "loupe" ? loupeContent
                               : detailState.content === "compare" ? compareContent
                               : detailState.content === "survey" ? surveyContent : otherContent
            }
            FloatingBatchBar {
                id: batchBar
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
            }
        }
        Hairline { Layout.fillWidth: true }
        Item {
            objectName: "statusBarPlace"
            Layout.fillWidth: true
            implicitHeight: statusBar.implicitHeight
            StatusBar { id: statusBar; anchors.fill: parent }
        }
    }

    Component {
        id: gridContent
        PhotoGrid { batchBarShown: detailState.batchBarShown }
    }
    Component {
        id: emptyContent
        EmptyLibrary { }
    }
    Component {
        id: loupeContent
        LoupeLibraryView { }
    }
    Component {
        id: compareContent
        CompareLibraryView { }
    }
    Component {
        id: surveyContent
        // The room the floating batch bar takes at the bottom: its height and its margin.
        SurveyLibraryView { batchBarSpace: batchBar.height + batchBar.anchors.bottomMargin }
    }
    Component {
        id: otherContent
        Item { objectName: detailState.content + "Content" }
    }
}
