import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

// "Check archive": the progress while every archived file is read, then what was found and
// what to do about it.
ColumnLayout {
    id: checkView
    readonly property var view: AppContext.screens.archiveCheck
    // The window showing the view closes (a sync was started from it).
    signal closeRequested()
    spacing: 10

    Label {
        objectName: "archiveCheckTitle"
        text: view.title
        font.pixelSize: 20
        font.bold: true
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    ProgressBar {
        objectName: "archiveCheckProgress"
        visible: view.running
        value: view.fraction
        Layout.fillWidth: true
    }
    Label {
        objectName: "archiveCheckProgressText"
        visible: view.running
        text: view.progressText
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    RowLayout {
        visible: view.headline !== ""
        spacing: 8
        Layout.fillWidth: true
        Symbol {
            name: view.intact ? "checkmark.seal.fill"
                              : view.damaged ? "exclamationmark.triangle.fill"
                                             : "exclamationmark.circle"
            size: 22
            color: view.intact ? Theme.success : view.damaged ? Theme.warning : Theme.secondaryText
        }
        Label {
            objectName: "archiveCheckHeadline"
            text: view.headline
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Label {
        objectName: "archiveCheckAdvice"
        visible: text !== ""
        text: view.advice
        color: view.running ? Theme.secondaryText : palette.windowText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        objectName: "archiveCheckUnknown"
        visible: text !== ""
        text: view.unknownText
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ListView {
        objectName: "archiveCheckList"
        clip: true
        spacing: 6
        model: view.rows
        Layout.fillWidth: true
        Layout.fillHeight: true
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            required property var modelData
            width: ListView.view.width
            implicitHeight: rowColumn.implicitHeight + 16
            radius: 8
            color: modelData.damage ? Theme.tinted(Theme.warning) : Theme.surface
            ColumnLayout {
                id: rowColumn
                anchors.fill: parent
                anchors.margins: 8
                spacing: 2
                Label {
                    text: modelData.label
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                Label {
                    text: modelData.path
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    visible: text !== ""
                    text: modelData.detail
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        SecondaryButton {
            objectName: "archiveCheckCancel"
            visible: view.running
            text: qsTr("Stop")
            onClicked: AppContext.exporter.cancelArchiveCheck()
        }
        PrimaryButton {
            objectName: "archiveCheckNow"
            visible: !view.running && !view.hasResults
            enabled: view.canStart
            text: qsTr("Check now")
            onClicked: AppContext.exporter.checkArchive()
        }
        SecondaryButton {
            objectName: "archiveCheckAgain"
            visible: !view.running && view.hasResults
            enabled: view.canStart
            text: qsTr("Check again")
            onClicked: AppContext.exporter.checkArchive()
        }
        Item { Layout.fillWidth: true }
        PrimaryButton {
            objectName: "archiveCheckSync"
            visible: view.offerSync
            text: qsTr("Sync now")
            onClicked: {
                AppContext.exporter.run.startSync()
                checkView.closeRequested()
            }
        }
    }
}
