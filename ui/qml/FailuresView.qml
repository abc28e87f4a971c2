import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

// Every item the ledger records as not copied, with its whole reason.
ColumnLayout {
    readonly property var view: AppContext.screens.failures
    spacing: 10

    Label {
        objectName: "failuresTitle"
        text: view.title
        font.pixelSize: 20
        font.bold: true
    }
    Label {
        objectName: "failuresSummary"
        text: view.summary
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ListView {
        objectName: "failuresList"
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
            color: Theme.surface
            ColumnLayout {
                id: rowColumn
                anchors.fill: parent
                anchors.margins: 8
                spacing: 2
                Label {
                    text: modelData.filename
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    text: modelData.reason
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    visible: text !== ""
                    text: modelData.detail
                    color: Theme.secondaryText
                    Layout.fillWidth: true
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: "failuresExport"
            text: qsTr("Save report…")
            flat: true
            onClicked: AppContext.exporter.exportReport()
        }
        Item { Layout.fillWidth: true }
        PrimaryButton {
            objectName: "failuresRetry"
            visible: !view.empty
            enabled: !AppContext.screens.syncRunning
            text: qsTr("Try again now")
            onClicked: AppContext.exporter.syncAgain()
        }
    }
}
