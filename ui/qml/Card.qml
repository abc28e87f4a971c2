import QtQuick
import QtQuick.Layouts
import Harbory

// A faint rounded box around a column of content.
Rectangle {
    default property alias content: column.data
    implicitHeight: column.implicitHeight + 32
    implicitWidth: column.implicitWidth + 32
    radius: 12
    color: Theme.surface
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 6
    }
}
