import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

ColumnLayout {
    readonly property var view: AppContext.screens.sync
    spacing: 14

    RowLayout {
        spacing: 10
        Layout.fillWidth: true
        StatusDot { paused: view.paused }
        Label {
            objectName: "compactText"
            text: view.compactText
        }
        ProgressBar {
            value: view.fraction
            Layout.fillWidth: true
        }
        Label {
            objectName: "compactPercent"
            text: view.percentText
            color: Theme.secondaryText
        }
        SecondaryButton {
            objectName: "expandedPauseButton"
            text: view.pauseTitle
            // Coloured by the provider, so a palette change asks for a new picture.
            icon.source: "image://symbol/" + view.pauseIcon + "?color=" + String(Theme.text).substring(1)
            icon.color: "transparent"
            onClicked: AppContext.exporter.run.togglePause()
        }
    }
    DetailedActivityLog {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
