// The movie clips that generated videos and Live Photos reuse, read once from the --clips
// folder. Loading probes each file with libavformat; call from one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace harbory::libgen {

struct MovieClip {
    std::filesystem::path path;
    std::string extension; // upper case, without the dot: "MOV", "MP4"
    std::string uti;
    int width = 0;
    int height = 0;
    std::int64_t fileSize = 0;
};

namespace MovieClips {

// Every *.mov and *.mp4 directly in `folder` (any letter case), sorted by file name so the
// choice of clips does not depend on the directory order. Throws GeneratorError when the folder
// cannot be read, holds no clip, or a clip has no video stream with a size.
std::vector<MovieClip> load(const std::filesystem::path& folder);

} // namespace MovieClips
} // namespace harbory::libgen
