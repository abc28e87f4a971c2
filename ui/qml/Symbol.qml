import QtQuick
import Harbory

// One of the bundled symbolic icons, recoloured to `color`.
Item {
    id: symbol
    property string name
    property int size: 16
    property color color: Theme.secondaryText
    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(symbol.size, symbol.size)
        fillMode: Image.PreserveAspectFit
        source: symbol.name === "" ? ""
                : "image://symbol/" + symbol.name + "?color=" + String(symbol.color).substring(1)
    }
}
