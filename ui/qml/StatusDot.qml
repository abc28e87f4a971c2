import QtQuick
import Harbory

// The 8-point status circle: accent while running, grey while paused.
Rectangle {
    property bool paused: false
    implicitWidth: 8
    implicitHeight: 8
    radius: 4
    color: paused ? Theme.secondaryText : Theme.accent
}
