/*
 * Runs one generation from options to summary. Clips are loaded and the plan is made before the
 * output folder is prepared, so an error in either comes before that step. The chosen writer then
 * gets the plan, the clips and one shared ImageFactory, which lets pictures be reused across
 * assets.
 */
#include "tools/libgen/LibraryGenerator.h"

#include "tools/libgen/CatalogWriter.h"
#include "tools/libgen/FolderWriter.h"
#include "tools/libgen/ImageFactory.h"
#include "tools/libgen/LibraryPlanner.h"
#include "tools/libgen/MovieClips.h"
#include "tools/libgen/OutputFiles.h"

namespace harbory::libgen::LibraryGenerator {

Result generate(const GeneratorOptions& options, std::ostream& log) {
    std::vector<MovieClip> clips;
    if (options.clips) {
        clips = MovieClips::load(*options.clips);
    }
    auto plan = LibraryPlanner::plan(options, clips);
    OutputFiles::prepareOutputFolder(options.out, options.force);
    if (plan.skippedMovieAssets > 0) {
        log << "harbory-libgen: no --clips given: left out " << plan.skippedMovieAssets
            << " assets that need a movie (videos, Live Photos, edited videos)\n";
    }

    const std::size_t total = plan.assets.size();
    // Reports every tenth of the library but at least 1000 assets apart: 25000 assets give steps
    // of 2500, 5000 give steps of 1000. The last asset is not reported.
    const std::size_t step = std::max<std::size_t>(total / 10, 1000);
    ProgressCallback progress;
    if (!options.quiet) {
        progress = [&log, total, step](std::size_t written) {
            if (written % step == 0 && written < total) {
                log << "harbory-libgen: " << written << " of " << total << " assets written\n";
            }
        };
    }
    ImageFactory images;
    Result result;
    result.skippedMovieAssets = plan.skippedMovieAssets;
    result.summary = options.format == OutputFormat::catalog
                         ? CatalogWriter::write(plan, clips, options.out, images, progress)
                         : FolderWriter::write(plan, clips, options.out, images, progress);
    return result;
}

} // namespace harbory::libgen::LibraryGenerator
