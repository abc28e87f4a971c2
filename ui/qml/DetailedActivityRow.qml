import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    id: item
    property var entry
    implicitHeight: rows.implicitHeight + 15
    color: item.entry.failed ? Theme.tinted(Theme.warning) : "transparent"
    ColumnLayout {
        id: rows
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 4
        RowLayout {
            id: line
            Layout.fillWidth: true
            spacing: 8
            Label {
                id: time
                text: item.entry.time
                color: Theme.secondaryText
            }
            Symbol {
                id: icon
                name: item.entry.icon
                color: item.entry.failed ? Theme.danger : Theme.success
            }
            Label {
                text: item.entry.relativePath
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Layout.minimumWidth: 60
            }
            Item { Layout.minimumWidth: 12 }
            Label {
                text: item.entry.trailing
                color: Theme.secondaryText
            }
        }
        // The reason, whole: it is what tells the person what to do about the item.
        Label {
            objectName: "activityReason"
            visible: item.entry.errorText !== ""
            text: item.entry.errorText
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.leftMargin: time.implicitWidth + icon.implicitWidth + 2 * line.spacing
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.divider

    }
}
