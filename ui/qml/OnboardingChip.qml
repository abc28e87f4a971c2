import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: chip
    property string icon
    property string text
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Symbol { name: chip.icon }
        Label {
            text: chip.text
            color: palette.placeholderText
        }
    }
}
