// Clicks through the X server the way a person's mouse does: the XTEST extension moves the
// server's pointer and presses its button, and the server delivers the events to whichever window
// is under it. Kept apart from Qt because the Xlib headers define macros Qt's names collide with.
//
// Main thread only.
#pragma once

#include <string>

namespace harbory::test {

class XTestPointer {
public:
    // Connects to the X display `display` (":N"); usable() is false when that fails or the
    // server has no XTEST extension.
    explicit XTestPointer(const std::string& display);
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    bool usable() const { return connection_ != nullptr; }

    // Moves the pointer to the screen position (x, y) and sends it at once.
    void moveTo(int x, int y);
    // Presses and releases the left button where the pointer is, and sends both at once.
    void clickLeft();

private:
    void* connection_ = nullptr;
};

} // namespace harbory::test
