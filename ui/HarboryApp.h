// The application's entry: checks for a desktop, creates the QGuiApplication, describes the
// application to the desktop and runs an AppShell until quit. main() calls run().
//
// Main thread only.
#pragma once

namespace harbory::HarboryApp {

// True when a window can be shown: a display or a Wayland socket, or an explicit Qt platform.
bool hasDisplay();

// The application's name, version, desktop entry and icon; after QGuiApplication exists.
void describeApplication();

// Runs the application until it quits; its exit code.
int run(int argc, char** argv);

} // namespace harbory::HarboryApp
