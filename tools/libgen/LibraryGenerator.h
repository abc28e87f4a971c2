// The whole generation: prepare the output folder, load the clips, plan, write in the chosen
// format. Called by main and by the tests; one thread.
#pragma once

#include "tools/libgen/GeneratorOptions.h"
#include "tools/libgen/WriteSummary.h"

#include <ostream>

namespace harbory::libgen::LibraryGenerator {

struct Result {
    WriteSummary summary;
    std::size_t skippedMovieAssets = 0;
};

// Progress lines and notices (such as movie assets left out for want of clips) go to `log`.
// Throws GeneratorError; the output folder may then hold part of a library, but a catalog
// library has no catalog file.
Result generate(const GeneratorOptions& options, std::ostream& log);

} // namespace harbory::libgen::LibraryGenerator
