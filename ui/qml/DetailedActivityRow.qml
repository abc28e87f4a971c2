import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: item
    property var entry
    implicitHeight: line.implicitHeight + 15
    color: item.entry.failed ? Qt.rgba(0.91, 0.54, 0.05, 0.18) : "transparent"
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
            color: palette.placeholderText
        }
        Symbol {
            name: item.entry.icon
            color: item.entry.failed ? "#d70015" : "#2e9d4f"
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
            color: "#d70015"
            elide: Text.ElideRight
            Layout.maximumWidth: 260
        }
        Item { Layout.minimumWidth: 12 }
        Label {
            text: item.entry.trailing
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
