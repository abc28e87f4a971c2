import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: item
    property var row
    implicitHeight: line.implicitHeight + 15
    color: item.row.failed ? Qt.rgba(0.91, 0.54, 0.05, 0.18) : "transparent"
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 8
        Label {
            text: item.row.time
            color: palette.placeholderText
        }
        Symbol {
            name: item.row.icon
            color: item.row.failed ? "#d70015" : "#2e9d4f"
        }
        Label {
            text: item.row.relativePath
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            Layout.minimumWidth: 60
        }
        Label {
            visible: item.row.errorText !== ""
            text: item.row.errorText
            color: "#d70015"
            elide: Text.ElideRight
            Layout.maximumWidth: 260
        }
        Item { Layout.minimumWidth: 12 }
        Label {
            text: item.row.trailing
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
