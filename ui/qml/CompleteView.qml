import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

ColumnLayout {
    readonly property var view: AppContext.screens.completion
    spacing: 16

    Item { Layout.fillHeight: true }
    Symbol {
        name: view.succeeded ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
        size: 52
        color: view.succeeded ? Theme.success : Theme.warning
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        objectName: "completeTitle"
        text: view.title
        font.pixelSize: 24
        font.bold: true
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        objectName: "completeSubtitle"
        text: view.subtitle
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 6
        visible: view.destination !== ""
        Layout.alignment: Qt.AlignHCenter
        Symbol {
            name: "externaldrive"
            color: Theme.text
        }
        Label {
            objectName: "completeDestination"
            text: view.destination
            font.bold: true
            elide: Text.ElideMiddle
            // A long name is shortened in the middle rather than widening the screen.
            Layout.maximumWidth: 600
        }
    }
    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Repeater {
            model: view.stats
            CompletionStat {
                required property var modelData
                required property int index
                objectName: "completionStat" + index
                value: modelData.value
                label: modelData.label
                warning: modelData.warning
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }
    VerdictBar {
        objectName: "failureBar"
        visible: view.hasFailures
        icon: "exclamationmark.circle"
        tint: "orange"
        text: view.warningText
        Layout.fillWidth: true
    }
    ColumnLayout {
        visible: view.unreadableNote !== "" || view.notes.length > 0
        spacing: 4
        Layout.fillWidth: true
        RowLayout {
            visible: view.unreadableNote !== ""
            spacing: 8
            Layout.fillWidth: true
            Symbol { name: "exclamationmark.circle"; color: Theme.warning }
            Label {
                objectName: "completionUnreadableNote"
                text: view.unreadableNote
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
        Repeater {
            model: view.unreadableLines
            Label {
                required property string modelData
                required property int index
                objectName: "completionUnreadable" + index
                text: modelData
                color: Theme.secondaryText
                font.pixelSize: 12
                elide: Text.ElideMiddle
                leftPadding: 28
                Layout.fillWidth: true
            }
        }
        Repeater {
            model: view.notes
            RowLayout {
                required property string modelData
                required property int index
                spacing: 8
                Layout.fillWidth: true
                Symbol { name: "exclamationmark.circle"; color: Theme.warning }
                Label {
                    objectName: "completionNote" + index
                    text: modelData
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
        }
    }
    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        PrimaryButton {
            objectName: "retryButton"
            visible: view.hasFailures
            text: view.retryTitle
            icon.source: "image://symbol/arrow.clockwise"
            font.pixelSize: 18
            font.bold: true
            enabled: view.retryEnabled
            Layout.fillWidth: true
            onClicked: AppContext.exporter.syncAgain()
        }
        SecondaryButton {
            objectName: "completeShowFailures"
            visible: view.hasFailures
            text: qsTr("Show list…")
            onClicked: ApplicationWindow.window.showFailures()
        }
        // The screen's default once nothing is left to retry.
        PrimaryButton {
            objectName: "openArchiveButton"
            visible: !view.hasFailures
            text: qsTr("Open archive")
            icon.source: "image://symbol/folder"
            font.pixelSize: 18
            font.bold: true
            Layout.fillWidth: true
            onClicked: AppContext.exporter.destination.openArchive()
        }
        SecondaryButton {
            objectName: "openArchiveSecondary"
            visible: view.hasFailures
            text: qsTr("Open archive")
            onClicked: AppContext.exporter.destination.openArchive()
        }
    }
    Rectangle { implicitHeight: 1; color: Theme.divider; Layout.fillWidth: true }
    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTr("Next time, only new photos will sync")
            color: Theme.secondaryText
        }
        Button {
            objectName: "completeViewReport"
            text: qsTr("View report")
            flat: true
            onClicked: AppContext.exporter.exportReport()
        }
    }
    Item { Layout.fillHeight: true }
}
