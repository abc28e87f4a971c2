/*
 * Opens its own connection to the X server and sends pointer motion and button presses over it
 * through the XTEST extension. The constructor keeps the connection only if the extension answers;
 * moveTo and clickLeft use it unchecked, so usable() has to be asked first.
 */
#include "ui/tests/XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace harbory::test {

namespace {

Display* asDisplay(void* connection) {
    return static_cast<Display*>(connection);
}

} // namespace

XTestPointer::XTestPointer(const std::string& display) {
    Display* opened = XOpenDisplay(display.c_str());
    if (!opened) {
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(opened, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(opened);
        return;
    }
    connection_ = opened;
}

XTestPointer::~XTestPointer() {
    if (connection_) {
        XCloseDisplay(asDisplay(connection_));
    }
}

void XTestPointer::moveTo(int x, int y) {
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(asDisplay(connection_), -1, x, y, CurrentTime);
    // XSync flushes the buffered request and waits until the server has processed it, so the
    // pointer has arrived on return.
    XSync(asDisplay(connection_), False);
}

void XTestPointer::clickLeft() {
    XTestFakeButtonEvent(asDisplay(connection_), 1, True, CurrentTime);
    XTestFakeButtonEvent(asDisplay(connection_), 1, False, CurrentTime);
    XSync(asDisplay(connection_), False);
}

} // namespace harbory::test
