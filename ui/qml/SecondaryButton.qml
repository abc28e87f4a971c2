import QtQuick
import QtQuick.Controls
import Harbory

// An action beside a screen's main one, or a dialog's answer: the main button's height, shape
// and focus ring, drawn in the palette's surface colour with a hairline so it reads as a button
// in light and dark themes alike.
Button {
    id: control
    palette.buttonText: Theme.text
    icon.color: Theme.text
    leftPadding: 16
    rightPadding: 16
    background: Rectangle {
        implicitWidth: 90
        implicitHeight: 36
        radius: 6
        color: control.down ? Theme.blend(Theme.text, Theme.surface, 0.18)
                            : control.hovered ? Theme.blend(Theme.text, Theme.surface, 0.08)
                                              : Theme.surface
        border.width: 1
        border.color: Theme.divider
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
