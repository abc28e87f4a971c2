#include "cli/HeadlessCommand.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    harbory::cli::HeadlessOptions options;
    options.handleSignals = true;
    options.interactive = isatty(STDOUT_FILENO) == 1;
    return harbory::cli::runHeadlessCommand({argv + 1, argv + argc}, std::cout, std::cerr, options);
}
