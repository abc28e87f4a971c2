import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    id: item
    property var entry
    implicitHeight: line.implicitHeight + 15
    color: item.entry.failed ? Theme.tinted(Theme.warning) : "transparent"
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 8
        Label {
            text: item.entry.time
            color: Theme.secondaryText
        }
        Symbol {
            name: item.entry.icon
            color: item.entry.failed ? Theme.danger : Theme.success
        }
        Label {
            text: item.entry.relativePath
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            Layout.minimumWidth: 60
        }
        Label {
            visible: item.entry.errorText !== ""
            text: item.entry.errorText
            color: Theme.danger
            elide: Text.ElideRight
            Layout.maximumWidth: 260
        }
        Item { Layout.minimumWidth: 12 }
        Label {
            text: item.entry.trailing
            color: Theme.secondaryText
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.divider

    }
}
