import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

// A full-width plain button with an icon, a title and a subtitle.
AbstractButton {
    id: row
    property string symbol
    property string title
    property string subtitle
    padding: 14
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    background: Rectangle {
        radius: 10
        color: row.down ? Theme.blend(Theme.text, Theme.window, 0.14) : Theme.surface
        border.width: 1
        border.color: Theme.divider
    }
    contentItem: RowLayout {
        id: content
        spacing: 12
        Symbol { name: row.symbol; size: 20 }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: row.title
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "alternativeSubtitle"
                text: row.subtitle
                color: Theme.secondaryText
            }
        }
    }
}
