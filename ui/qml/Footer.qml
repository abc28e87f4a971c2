import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

RowLayout {
    id: footer
    readonly property var view: AppContext.screens.ready
    spacing: 28
    FeatureLabel { icon: "calendar"; text: qsTr("Organized by date") }
    // Gives way to the actions in a narrow window. Judged by the window, not by this row: a
    // row whose content depends on its own width is laid out twice and can draw a stale frame.
    FeatureLabel {
        visible: footer.Window.width >= 820
        icon: "checkmark.shield"
        text: qsTr("Originals preserved")
    }
    Button {
        objectName: "footerViewReport"
        visible: view.footerItem === "viewReport"
        text: qsTr("View report")
        flat: true
        onClicked: AppContext.exporter.exportReport()
    }
    Button {
        objectName: "footerOpenArchive"
        visible: view.footerItem === "openArchive"
        text: qsTr("Open archive")
        flat: true
        onClicked: AppContext.exporter.destination.openArchive()
    }
    FeatureLabel {
        visible: view.footerItem === "resumes"
        icon: "arrow.clockwise"
        text: qsTr("Resumes if interrupted")
    }
    Item { Layout.fillWidth: true }
    Button {
        objectName: "footerCheckArchive"
        visible: AppContext.screens.archiveCheck.canStart
        text: qsTr("Check archive…")
        flat: true
        onClicked: ApplicationWindow.window.showArchiveCheck()
    }
    Button {
        objectName: "exportReportButton"
        visible: view.showExportReport
        text: qsTr("Export report…")
        flat: true
        onClicked: AppContext.exporter.exportReport()
    }
}
