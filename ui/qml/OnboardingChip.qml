import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    id: chip
    property string icon
    property string text
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: Theme.surface
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Symbol { name: chip.icon }
        Label {
            text: chip.text
            color: Theme.secondaryText
        }
    }
}
