// Whether a newly chosen destination folder needs the user's confirmation because it already
// holds other files. Stateless; safe on any thread (hasUserVisibleFiles reads the file system
// and may block on a slow disk).
#pragma once

#include <filesystem>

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

} // namespace harbory::DestinationSafety
