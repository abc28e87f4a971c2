import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

ColumnLayout {
    readonly property var view: AppContext.screens.ready
    spacing: 12

    Rectangle {
        implicitHeight: box.implicitHeight + 28
        radius: 10
        color: Theme.tinted(Theme.warning)
        Layout.fillWidth: true
        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 14
            RowLayout {
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    color: Theme.warning
                }
                Label {
                    objectName: "notEnoughSpaceHeading"
                    text: view.notEnoughSpaceHeading
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
            }
            Label {
                objectName: "notEnoughSpaceDetail"
                text: view.notEnoughSpaceDetail
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    PrimaryButton {
        objectName: "chooseAnotherDisk"
        text: qsTr("Choose another disk")
        icon.source: "image://symbol/externaldrive"
        Layout.fillWidth: true
        onClicked: AppContext.exporter.destination.chooseDestination()
    }
    Label {
        text: qsTr("Or, if you don't have a bigger disk")
        color: Theme.secondaryText
    }
    AlternativeRow {
        objectName: "freeUpSpace"
        symbol: "trash"
        title: qsTr("Free up space, then retry")
        subtitle: view.freeUpSpaceSubtitle
        Layout.fillWidth: true
        onClicked: AppContext.exporter.destination.refreshFreeBytes()
    }
    RowLayout {
        spacing: 6
        Symbol { name: "lock.fill" }
        Label {
            text: qsTr("Nothing is downloaded partially or at random — you always choose what to sync.")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
