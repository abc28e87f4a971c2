// Whether a newly chosen destination folder needs the user's confirmation because it already
// holds other files. Stateless; safe on any thread (hasUserVisibleFiles reads the file system
// and may block on a slow disk).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace harbory::DestinationSafety {

// True exactly when the folder holds user files and no ledger: a folder that is already an
// archive, or an empty one, needs no confirmation.
constexpr bool needsConfirmation(bool hasLedger, bool hasUserFiles) {
    return hasUserFiles && !hasLedger;
}

// True when the folder's immediate entries include one that is not hidden (a name starting
// with "."); the archive's own ledger file is hidden, so it never counts. A folder that cannot
// be listed counts as holding no user files: its reachability is reported elsewhere.
bool hasUserVisibleFiles(const std::filesystem::path& at);

// Why `destination` cannot hold the archive of the photo folder `libraryFolder`: it is that
// folder, lies inside it (the archive would be read back as library content and copied again)
// or holds it (the library would sit among the archive's files). None when they are apart.
// Pure: compares the paths as given after lexical normalization; pass resolvedPath() of each so
// that links and relative paths cannot hide an overlap.
std::optional<std::string> libraryOverlap(const std::filesystem::path& destination,
                                          const std::filesystem::path& libraryFolder);

// libraryOverlap for a library location as the user gave it: a catalog file (ending in
// ".json") copies only what it lists and never overlaps; a folder location is resolved first.
// Reads the file system to resolve links.
std::optional<std::string> libraryLocationOverlap(const std::filesystem::path& destination,
                                                  const std::string& libraryLocation);

// Why the folder the user named as a destination cannot be used as one: it does not exist
// (often a backup disk that is not mounted: creating the folder would put the archive on
// the wrong disk, so it is never created), it is not a folder, or it cannot be reached. The
// sentence starts with "the destination". None for an existing folder.
std::optional<std::string> destinationFolderProblem(const std::filesystem::path& destination);

// The absolute path with links, "." and ".." resolved as far as the path exists.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

} // namespace harbory::DestinationSafety
