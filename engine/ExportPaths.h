// The files the export pipeline wrote for one asset, as absolute paths. Private to the engine's
// pipeline; a plain value.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace harbory {

struct ExportPaths {
    // The file that stands for the asset: the original when copied, else the edited version,
    // else where the original would have gone.
    std::filesystem::path main;
    std::optional<std::filesystem::path> original;
    // The fetched full-size edit or the rendered movie.
    std::optional<std::filesystem::path> edited;
    // The RAW or JPEG partner of a RAW+JPEG pair.
    std::optional<std::filesystem::path> alternate;
    // The Live Photo's paired video of the original, and that of the edited version.
    std::optional<std::filesystem::path> pairedVideo;
    std::optional<std::filesystem::path> editedPairedVideo;
    bool originalIsRaw = false;
};

// The present paths among original, edited, alternate, paired video and edited paired video, in
// that order, each path once (a later duplicate is dropped).
std::vector<std::filesystem::path> allFilePaths(const ExportPaths& paths);

} // namespace harbory
