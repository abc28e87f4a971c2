// Writes a plan as a catalog library: DIR/library.json and the resources' files under
// DIR/blobs. The catalog is written last, through a temporary file and a rename, so a library
// that stopped half-way has no catalog. One thread.
#pragma once

#include "tools/libgen/ImageFactory.h"
#include "tools/libgen/LibraryPlan.h"
#include "tools/libgen/MovieClips.h"
#include "tools/libgen/WriteSummary.h"

#include <filesystem>
#include <vector>

namespace harbory::libgen::CatalogWriter {

inline constexpr const char* kCatalogName = "library.json";

// Every photo file has exactly the asset's pixel size and every "fileSize" is the real size of
// its file. Throws GeneratorError.
WriteSummary write(const LibraryPlan& plan, const std::vector<MovieClip>& clips,
                   const std::filesystem::path& out, ImageFactory& images,
                   const ProgressCallback& progress);

} // namespace harbory::libgen::CatalogWriter
