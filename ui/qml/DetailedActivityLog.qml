import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

ColumnLayout {
    readonly property var view: AppContext.screens.sync
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        Label {
            text: qsTr("Activity")
            font.weight: Font.DemiBold
            Layout.fillWidth: true
        }
        Button {
            objectName: "showLessButton"
            text: qsTr("Show less")
            flat: true
            onClicked: AppContext.exporter.activity.showAll = false
        }
        Button {
            objectName: "logShowFailures"
            text: qsTr("Didn't copy…")
            flat: true
            onClicked: ApplicationWindow.window.showFailures()
        }
        Button {
            objectName: "exportLogButton"
            text: qsTr("Export log")
            // Coloured by the provider, so a palette change asks for a new picture.
            icon.source: "image://symbol/square.and.arrow.up?color=" + String(Theme.text).substring(1)
            icon.color: "transparent"
            flat: true
            onClicked: AppContext.exporter.exportReport()
        }
    }
    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        RowLayout {
            objectName: "activityFilter"
            spacing: 0
            FilterSegment {
                objectName: "allSegment"
                text: qsTr("All")
                selected: AppContext.screens.activityFilter !== "failed"
                onChosen: AppContext.exporter.activity.filter = "all"
            }
            FilterSegment {
                objectName: "failedSegment"
                text: view.failedSegment
                selected: AppContext.screens.activityFilter === "failed"
                onChosen: AppContext.exporter.activity.filter = "failed"
            }
        }
        Item { Layout.fillWidth: true }
        TextField {
            objectName: "activitySearch"
            placeholderText: qsTr("Search filename")
            placeholderTextColor: Theme.secondaryText
            text: AppContext.screens.activitySearch
            Layout.maximumWidth: 240
            Layout.preferredWidth: 240
            onTextEdited: AppContext.exporter.activity.search = text
        }
    }
    Rectangle { implicitHeight: 1; color: Theme.divider; Layout.fillWidth: true }
    ListView {
        objectName: "detailedList"
        clip: true
        // Rows beyond the visible area would be built asynchronously; a filter change that resets
        // the rows while one is still being built makes the delegate model cancel a row that no
        // longer exists. Rows are cheap, so only the visible ones are built, at once.
        cacheBuffer: 0
        model: AppContext.screens.filteredRows
        Layout.fillWidth: true
        Layout.fillHeight: true
        ScrollBar.vertical: ScrollBar {}
        delegate: DetailedActivityRow {
            required property var row
            entry: row
            width: ListView.view.width
        }
        footer: Label {
            objectName: "hiddenText"
            visible: view.hiddenText !== ""
            text: view.hiddenText
            color: Theme.secondaryText
            padding: 12
            width: ListView.view ? ListView.view.width : 0
            height: visible ? implicitHeight : 0
        }
    }
}
