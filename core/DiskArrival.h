// Whether the backup disk is connected, judged the way a bookmark finds it again: the file
// system with the recorded UUID (its /dev/disk/by-uuid link) is mounted somewhere. The watcher
// compares this before and after each change of the mount table, so a disk carrying another
// UUID, or a mount that was already there, never starts a sync. Stateless; safe on any thread.
#pragma once

#include "core/FolderBookmark.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harbory::DiskArrival {

// The mount point of the file system with `uuid`, when one is mounted now; the last mount
// listed wins, as it is the one on top.
std::optional<std::filesystem::path> mountedAt(const std::string& uuid,
                                               const FolderBookmark::SystemRoots& roots = {});

// True when the disk was not mounted before and is now: the moment to start a sync.
bool arrived(const std::optional<std::filesystem::path>& before,
             const std::optional<std::filesystem::path>& now);

// The recorded UUID of a destination bookmark; none for bytes that are not a bookmark or a
// destination on a file system without a UUID (it can never "arrive").
std::optional<std::string> uuidOf(const std::vector<std::uint8_t>& bookmark);

} // namespace harbory::DiskArrival
