import QtQuick

// A symbol name drawn from the desktop's icon theme.
Image {
    property string name
    property int size: 16
    width: size
    height: size
    sourceSize: Qt.size(size, size)
    fillMode: Image.PreserveAspectFit
    source: name !== "" ? "image://symbol/" + name : ""
}
