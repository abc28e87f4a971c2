import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

RowLayout {
    id: line
    property int number
    property string text
    spacing: 8
    Label {
        text: line.number
        font.bold: true
        color: Theme.accent
    }
    Label {
        text: line.text
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
