import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: stat
    property string value
    property string label
    property bool warning: false
    readonly property color warningColor: "#e8890c"
    implicitHeight: column.implicitHeight + 40
    radius: 12
    color: warning ? Qt.rgba(0.91, 0.54, 0.05, 0.15) : Qt.rgba(0.5, 0.5, 0.5, 0.09)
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
            color: stat.warning ? stat.warningColor : palette.placeholderText
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
