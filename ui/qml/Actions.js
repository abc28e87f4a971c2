.pragma library

// Calls the controller operation a screen model names: "part.method" is a method of one of the
// controller's parts (`library`, `destination`, `scan`, `run`), a bare name one of the
// controller's own.
function perform(exporter, action) {
    const names = action.split(".")
    let target = exporter
    for (let i = 0; i < names.length - 1; ++i)
        target = target[names[i]]
    target[names[names.length - 1]]()
}
