/*
 * Passes the command line to HarboryApp::run, whose result becomes the exit status.
 */
#include "ui/HarboryApp.h"

int main(int argc, char** argv) {
    return harbory::HarboryApp::run(argc, argv);
}
