import QtQuick
import QtQuick.Controls

// One segment of a segmented choice. It shows `selected`, which the controller decides: a click
// only reports `chosen`, and the toggle the click makes is replaced by the binding again at once.
Button {
    id: segment
    property bool selected: false
    signal chosen()

    checkable: true
    autoExclusive: false
    checked: selected
    flat: !checked
    highlighted: checked
    onClicked: {
        segment.chosen()
        checked = Qt.binding(() => segment.selected)
    }
}
