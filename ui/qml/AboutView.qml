import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    implicitHeight: column.implicitHeight + 56
    color: Theme.window

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 10

        Image {
            source: "image://symbol/app.icon"
            sourceSize: Qt.size(128, 128)
            Layout.preferredWidth: 128
            Layout.preferredHeight: 128
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: qsTr("Harbory")
            font.pixelSize: 40
            color: Theme.text
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "aboutVersion"
            text: AppContext.screens.versionText + " · " + AppContext.screens.platformText
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "aboutDescription"
            text: AppContext.screens.aboutDescription
            font.pixelSize: 15
            lineHeight: 1.25
            color: Theme.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.maximumWidth: 360
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            spacing: 12
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: [qsTr("Photos & videos"), qsTr("Originals"), qsTr("Local disk")]
                Rectangle {
                    required property string modelData
                    implicitWidth: tag.implicitWidth + 20
                    implicitHeight: tag.implicitHeight + 8
                    radius: height / 2
                    color: Theme.window
                    border.width: 1
                    border.color: Theme.accent
                    Label {
                        id: tag
                        anchors.centerIn: parent
                        text: parent.modelData
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.accent
                    }
                }
            }
        }
        Label {
            text: qsTr("Free software, provided as is, without warranty of any kind.")
            font.pixelSize: 11
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
