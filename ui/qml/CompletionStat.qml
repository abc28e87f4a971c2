import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    id: stat
    property string value
    property string label
    property bool warning: false
    readonly property color warningColor: Theme.warning
    implicitHeight: column.implicitHeight + 40
    radius: 12
    color: warning ? Theme.tinted(Theme.warning) : Theme.surface
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 4
        Label {
            objectName: "completionValue"
            text: stat.value
            font.pixelSize: 32
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 19
            color: stat.warning ? stat.warningColor : palette.windowText
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            text: stat.label
            color: stat.warning ? stat.warningColor : Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
