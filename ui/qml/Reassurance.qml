import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Label {
    Layout.maximumWidth: 460
    Layout.alignment: Qt.AlignHCenter
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    color: Theme.secondaryText
}
