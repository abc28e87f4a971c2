import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

ColumnLayout {
    readonly property var view: AppContext.screens.sync
    spacing: 10

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        StatusDot { paused: view.paused }
        Label {
            objectName: "syncTitle"
            text: view.title
            font.weight: Font.DemiBold
            Layout.fillWidth: true
        }
        Label {
            objectName: "etaText"
            text: view.eta
            color: Theme.secondaryText
        }
    }
    ProgressBar {
        objectName: "syncProgress"
        value: view.fraction
        Layout.fillWidth: true
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "syncCounts"
            text: view.countsText
            Layout.fillWidth: true
        }
        Label {
            objectName: "syncBytes"
            text: view.bytesText
        }
    }
    // Keeps its place when empty, so the buttons below never move under the pointer.
    RowLayout {
        opacity: view.downloadLine !== "" ? 1 : 0
        spacing: 6
        Layout.fillWidth: true
        Symbol { name: "icloud.and.arrow.down"; size: 12 }
        Label {
            objectName: "downloadLine"
            text: view.downloadLine
            font.pixelSize: 11
            color: Theme.secondaryText
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            Layout.preferredHeight: downloadMetrics.height
            FontMetrics {
                id: downloadMetrics
                font.pixelSize: 11
            }
        }
    }
    RecentActivityBox {
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        PrimaryButton {
            objectName: "pauseButton"
            text: view.pauseTitle
            icon.source: "image://symbol/" + view.pauseIcon
            font.pixelSize: 18
            font.bold: true
            Layout.fillWidth: true
            onClicked: AppContext.exporter.run.togglePause()
        }
        SecondaryButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: AppContext.exporter.run.stopSync()
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
