import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    readonly property var view: AppContext.screens.sync
    radius: 10
    color: Theme.surface
    implicitHeight: column.implicitHeight
    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Label {
                text: qsTr("Recent activity")
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            Button {
                objectName: "showAllButton"
                text: qsTr("Show all")
                flat: true
                onClicked: AppContext.exporter.activity.showAll = true
            }
        }
        Rectangle { implicitHeight: 1; color: Theme.divider; Layout.fillWidth: true }
        ListView {
            objectName: "recentList"
            clip: true
            // As in the detailed log: rows outside the box would be built asynchronously, and the
            // reset when a sync ends can land while one is still being built.
            cacheBuffer: 0
            model: AppContext.screens.recentRows
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumHeight: 170
            Layout.preferredHeight: 170
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: ActivityRow {
                required property var row
                entry: row
                width: ListView.view.width
            }
        }
    }
}
