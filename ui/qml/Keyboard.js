.pragma library

// What Enter and Return press in a window: the button that has the keyboard focus, else the
// first visible and enabled default button under `root`. Returns whether one was pressed.

function isButton(item) {
    return item !== null && item.clicked !== undefined && item.checkable !== undefined
           && item.pressed !== undefined
}

function findDefault(item) {
    if (!item || !item.visible)
        return null
    if (item.isDefault === true && item.enabled && isButton(item))
        return item
    const children = item.children
    for (let i = 0; i < children.length; ++i) {
        const found = findDefault(children[i])
        if (found)
            return found
    }
    return null
}

function press(button) {
    if (button.checkable)
        button.toggle()
    button.clicked()
}

function activate(focusItem, root) {
    if (isButton(focusItem) && focusItem.enabled && focusItem.visible) {
        press(focusItem)
        return true
    }
    const fallback = findDefault(root)
    if (fallback) {
        press(fallback)
        return true
    }
    return false
}
