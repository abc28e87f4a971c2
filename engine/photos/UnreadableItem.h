// A file or folder of a photo library that could not be read while the library was listed
// (permission denied, a disk error): what the library holds but cannot hand out, so that the
// run's end, the preflight and the screens can name it instead of passing over it. A plain
// value, safe to copy between threads.
#pragma once

#include <string>

namespace harbory {

struct UnreadableItem {
    // Where it is, as a person finds it (an absolute path for a folder library).
    std::string path;
    // A folder (its contents, all or some, are missing) rather than one file.
    bool isFolder = false;
    // The system's words for why: "Permission denied", "Input/output error".
    std::string reason;

    bool operator==(const UnreadableItem&) const = default;
};

} // namespace harbory
