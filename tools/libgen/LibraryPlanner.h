// Decides the content of a generated library from the options, deterministically: the same
// options and clips give the same plan on every run and machine. Pure; any thread.
#pragma once

#include "tools/libgen/GeneratorOptions.h"
#include "tools/libgen/LibraryPlan.h"
#include "tools/libgen/MovieClips.h"

#include <vector>

namespace harbory::libgen::LibraryPlanner {

// With no clips, the assets that need a movie are left out and counted in skippedMovieAssets.
// The demo preset adds its fixed features (collisions, undated assets, failing and slow
// resources, edited videos, albums of every kind) on top of the mix.
LibraryPlan plan(const GeneratorOptions& options, const std::vector<MovieClip>& clips);

} // namespace harbory::libgen::LibraryPlanner
