/*
 * Flattens an asset's optional file paths into one list, testing each present path against those
 * already collected, so a file shared by two roles appears once.
 */
#include "engine/ExportPaths.h"

#include <algorithm>

namespace harbory {

std::vector<std::filesystem::path> allFilePaths(const ExportPaths& paths) {
    std::vector<std::filesystem::path> files;
    for (const auto* candidate : {&paths.original, &paths.edited, &paths.alternate,
                                  &paths.pairedVideo, &paths.editedPairedVideo}) {
        if (*candidate && std::find(files.begin(), files.end(), **candidate) == files.end()) {
            files.push_back(**candidate);
        }
    }
    return files;
}

} // namespace harbory
