import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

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
            color: item.entry.failed ? "#d70015" : "#2e9d4f"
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
            color: "#d70015"
        }
        Item { Layout.minimumWidth: 12 }
        Label {
            text: item.entry.detail
            color: palette.placeholderText
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#d1d1d6"
        opacity: 0.5
    }
}
