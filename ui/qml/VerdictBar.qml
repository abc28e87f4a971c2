import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One line of icon and text in a tint, on a box of the same tint.
Rectangle {
    id: bar
    property string icon
    property string tint: "secondary"
    property string text
    readonly property color tintColor: ({
        "secondary": "#6e6e73", "orange": "#e8890c", "green": "#2e9d4f", "blue": "#1f6fd1"
    })[tint] || "#6e6e73"
    implicitHeight: row.implicitHeight + 28
    radius: 10
    color: Qt.rgba(tintColor.r, tintColor.g, tintColor.b, tint === "secondary" ? 0.08 : 0.18)
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10
        Symbol {
            name: bar.icon
            color: bar.tintColor
        }
        Label {
            objectName: "verdictText"
            text: bar.text
            color: bar.tintColor
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
