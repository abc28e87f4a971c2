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
        color: Qt.rgba(0.91, 0.54, 0.05, 0.15)
        Layout.fillWidth: true
        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 14
            RowLayout {
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    color: "#e8890c"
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
                color: palette.placeholderText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    Button {
        objectName: "chooseAnotherDisk"
        text: qsTr("Choose another disk")
        icon.source: "image://symbol/externaldrive"
        highlighted: true
        Layout.fillWidth: true
        onClicked: AppContext.exporter.chooseDestination()
    }
    Label {
        text: qsTr("Or, if you don't have a bigger disk")
        color: palette.placeholderText
    }
    AlternativeRow {
        objectName: "freeUpSpace"
        symbol: "trash"
        title: qsTr("Free up space, then retry")
        subtitle: view.freeUpSpaceSubtitle
        Layout.fillWidth: true
        onClicked: AppContext.exporter.refreshFreeBytes()
    }
    RowLayout {
        spacing: 6
        Symbol { name: "lock.fill" }
        Label {
            text: qsTr("Nothing is downloaded partially or at random — you always choose what to sync.")
            color: palette.placeholderText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
