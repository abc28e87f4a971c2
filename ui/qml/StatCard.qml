import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: card
    property string title
    property string value
    property bool warning: false
    readonly property color warningColor: "#e8890c"
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: warning ? Qt.rgba(0.91, 0.54, 0.05, 0.15) : Qt.rgba(0.5, 0.5, 0.5, 0.09)
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4
        Label {
            text: card.title
            color: card.warning ? card.warningColor : palette.placeholderText
        }
        Label {
            objectName: "statValue"
            text: card.value
            font.pixelSize: 32
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 19
            elide: Text.ElideRight
            color: card.warning ? card.warningColor : palette.windowText
            Layout.fillWidth: true
        }
    }
}
