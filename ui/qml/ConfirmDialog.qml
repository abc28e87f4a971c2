import QtQuick
import QtQuick.Controls
import Harbory

// A question asked before something that cannot be taken back. The bare dialog of the controls'
// fallback style draws its title against its frame with no room around the text; this one keeps
// the window's colours, a margin and a rounded frame. Its answers go in `footer` as
// SecondaryButtons inside a DialogButtonBox.
Dialog {
    id: dialog
    // Narrower when the window is: a dialog wider than its window is cut off at the edge.
    property int preferredWidth: 420
    parent: Overlay.overlay
    width: preferredWidth
    // Fitted to the window each time it opens, not bound to it: a width bound to the window's
    // feeds back into the dialog's wrapped text and its height.
    onAboutToShow: {
        width = Math.min(preferredWidth, parent.width - 24)
        x = Math.round((parent.width - width) / 2)
        y = Math.max(12, Math.round((parent.height - implicitHeight) / 3))
    }
    modal: true
    padding: 20
    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        color: Theme.window
        radius: 8
        border.width: 1
        border.color: Theme.divider
    }
    header: Label {
        text: dialog.title
        color: Theme.text
        font.bold: true
        font.pixelSize: 16
        elide: Text.ElideRight
        padding: 20
        bottomPadding: 8
    }
}
