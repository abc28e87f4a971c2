/*
 * Decides whether a folder can serve as the archive's destination, and words the reason when it
 * cannot. Overlap with the library is judged on lists of path components, which
 * libraryLocationOverlap first passes through resolvedPath so that both sides are in the same
 * form. File system queries use the error_code overloads, so a failed lookup becomes an answer or
 * a fallback path.
 */
#include "core/DestinationSafety.h"

#include <algorithm>
#include <vector>

namespace harbory::DestinationSafety {

bool hasUserVisibleFiles(const std::filesystem::path& at) {
    std::error_code error;
    std::filesystem::directory_iterator it(at, error);
    // A failure to open or to advance ends the loop, so an error after only hidden entries also
    // gives false.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            return true;
        }
    }
    return false;
}

namespace {

namespace fs = std::filesystem;

// The path's components after normalization, without an empty last one ("a/b/" is "a/b").
std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const auto& part : path.lexically_normal()) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// Whole components are compared, so "/data/photos2" does not start with "/data/photos". The size
// test comes first because std::equal reads as many parts of `path` as `prefix` has. Equal paths
// pass too, which is why libraryOverlap tests equality before it.
bool startsWith(const std::vector<fs::path>& path, const std::vector<fs::path>& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

} // namespace

std::optional<std::string> libraryOverlap(const fs::path& destination,
                                          const fs::path& libraryFolder) {
    const auto archive = components(destination);
    const auto library = components(libraryFolder);
    // An empty list is a prefix of every path and would be reported as an overlap.
    if (archive.empty() || library.empty()) {
        return std::nullopt;
    }
    const std::string named = "\"" + libraryFolder.lexically_normal().string() + "\"";
    if (archive == library) {
        return "The destination is your photo library's own folder (" + named +
               "). Choose a folder outside the library for the archive.";
    }
    if (startsWith(archive, library)) {
        return "The destination is inside your photo library (" + named +
               "): the archive would be read back as new photos. Choose a folder outside the "
               "library.";
    }
    if (startsWith(library, archive)) {
        return "Your photo library (" + named +
               ") is inside the destination. Choose a destination that does not hold the "
               "library.";
    }
    return std::nullopt;
}

std::optional<std::string> libraryLocationOverlap(const fs::path& destination,
                                                  const std::string& libraryLocation) {
    if (libraryLocation.empty() || libraryLocation.ends_with(".json")) {
        return std::nullopt;
    }
    return libraryOverlap(resolvedPath(destination), resolvedPath(libraryLocation));
}

std::optional<std::string> destinationFolderProblem(const fs::path& destination) {
    const std::string named = "the destination \"" + destination.string() + "\"";
    std::error_code error;
    const fs::file_status status = fs::status(destination, error);
    // Tested before `error`, which a missing path can set as well. Links are followed, so a link
    // whose target is gone counts as missing.
    if (status.type() == fs::file_type::not_found) {
        return named + " does not exist: create the folder first, or connect the disk it is on";
    }
    if (error) {
        return named + " cannot be opened: " + error.message();
    }
    if (!fs::is_directory(status)) {
        return named + " is not a folder";
    }
    return std::nullopt;
}

fs::path resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        return path.lexically_normal();
    }
    // Made absolute first, since a relative path with no existing part would stay relative. If
    // "/mnt/link" points to "/data", "/mnt/link/new" becomes "/data/new" even before "new" exists.
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

} // namespace harbory::DestinationSafety
