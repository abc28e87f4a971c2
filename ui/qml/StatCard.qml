import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Rectangle {
    id: card
    property string title
    property string value
    property bool warning: false
    readonly property color warningColor: Theme.warning
    implicitHeight: column.implicitHeight + 32
    // Cards side by side share the height of the tallest (a longer title may wrap).
    Layout.fillHeight: true
    radius: 12
    color: warning ? Theme.tinted(Theme.warning) : Theme.surface
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4
        Label {
            text: card.title
            color: card.warning ? card.warningColor : Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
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
