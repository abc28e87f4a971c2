// The application shell: one controller for the process, the screen model and the choosers,
// the QML windows, the reaction to the application's state changes, and the ledger saved at
// quit. main() builds one and runs it.
//
// Main thread only.
#pragma once

namespace harbory::HarboryApp {

// True when a window can be shown: a display or a Wayland socket, or an explicit Qt platform.
bool hasDisplay();

// Runs the application until it quits; its exit code.
int run(int argc, char** argv);

} // namespace harbory::HarboryApp
