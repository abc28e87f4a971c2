import QtQuick
import Harbory

// A symbol name drawn from the desktop's icon theme, or as its glyph when the theme lacks it.
Item {
    id: symbol
    property string name
    property int size: 16
    property color color: "#6e6e73"
    readonly property bool themed: name !== "" && AppContext.screens.hasThemeIcon(name)
    implicitWidth: size
    implicitHeight: size

    Image {
        visible: symbol.themed
        anchors.fill: parent
        sourceSize: Qt.size(symbol.size, symbol.size)
        fillMode: Image.PreserveAspectFit
        source: symbol.themed ? "image://symbol/" + symbol.name : ""
    }
    Text {
        visible: !symbol.themed
        anchors.centerIn: parent
        text: AppContext.screens.symbolGlyph(symbol.name)
        color: symbol.color
        font.pixelSize: Math.round(symbol.size * 0.9)
    }
}
