#include "cli/HeadlessCommand.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

// A progress line is redrawn in place only on a terminal that understands it; into a file, a
// pipe or a dumb terminal every update is a plain line of its own.
bool redrawsProgress() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

} // namespace

int main(int argc, char** argv) {
    harbory::cli::HeadlessOptions options;
    options.handleSignals = true;
    options.interactive = redrawsProgress();
    return harbory::cli::runHeadlessCommand({argv + 1, argv + argc}, std::cout, std::cerr, options);
}
