import QtQuick
import QtQuick.Controls
import Harbory

// A screen's main action: the product's accent fill with white text, a ring when the keyboard
// has reached it, and the button Enter or Return presses when no other button has the focus.
Button {
    id: control
    // False for a main-looking button that must not answer Enter (another is the default).
    property bool isDefault: true
    highlighted: true
    palette.buttonText: Theme.onAccent
    palette.brightText: Theme.onAccent
    icon.color: Theme.onAccent
    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 36
        radius: 6
        color: control.down ? Theme.blend("#000000", Theme.accentFill, 0.2) : Theme.accentFill
        opacity: control.enabled ? 1.0 : 0.45
        Rectangle {
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: parent.radius + 4
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
        }
    }
}
