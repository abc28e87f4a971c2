import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Item {
    id: item
    property var entry
    implicitHeight: line.implicitHeight + 17
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8
        Symbol {
            name: item.entry.icon
            color: item.entry.failed ? Theme.danger : Theme.success
        }
        Label {
            text: item.entry.filename
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            Layout.minimumWidth: 40
        }
        Label {
            visible: item.entry.note !== ""
            text: item.entry.note
            color: Theme.danger
        }
        Item { Layout.minimumWidth: 12 }
        Label {
            text: item.entry.detail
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
