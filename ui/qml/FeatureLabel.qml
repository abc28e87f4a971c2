import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

RowLayout {
    id: feature
    property string icon
    property string text
    spacing: 6
    Symbol { name: feature.icon }
    Label {
        text: feature.text
        color: Theme.secondaryText
    }
}
