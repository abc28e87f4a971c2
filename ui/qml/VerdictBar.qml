import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

// One line of icon and text in a tint, on a box of the same tint.
Rectangle {
    id: bar
    property string icon
    property string tint: "secondary"
    property string text
    readonly property color tintColor: ({
        "secondary": Theme.secondaryText, "orange": Theme.warning, "green": Theme.success,
        "blue": Theme.accent
    })[tint] || Theme.secondaryText
    implicitHeight: row.implicitHeight + 28
    radius: 10
    color: tint === "secondary" ? Theme.surface : Theme.tinted(tintColor)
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
