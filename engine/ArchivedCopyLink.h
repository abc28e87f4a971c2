// An asset becomes a new asset when one of its files changes (a photo edited in place), and its
// other files (a Live Photo's movie) then belong to it unchanged. Their bytes are already in
// the archive under the earlier asset's names, so a new name is made a hard link to that file
// instead of a second copy: the archive keeps the earlier version whole and stores the
// unchanged bytes once, and the library's file is not read again.
//
// Like the transfers (ResourceTransfer), this runs WITHOUT the engine's mutex and never touches
// the engine's state or the ledger: the caller asks the ledger for the candidates first.
#pragma once

#include "engine/ArchiveFolder.h"
#include "engine/ResourceTransfer.h"
#include "engine/photos/AssetResource.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

// Links the first of `candidates` (paths relative to the archive `root`, as the ledger records
// them, reached without following links or leaving the archive's disk) that is a regular file of
// `content.bytes` bytes under `name` in `folder`, reads it back and keeps the link only when its
// digest is `content.digest`; the new name becomes durable with its batch (DurableBatch). None
// when no candidate serves, when the disk has no hard links or the candidate lies on another one
// (FAT, exFAT, a folder mounted elsewhere), or when `name` is taken: the caller then copies the
// resource as usual. Never leaves a link it did not keep; never throws.
std::optional<PlacedFile> linkArchivedCopy(const std::filesystem::path& root,
                                           const std::vector<std::string>& candidates,
                                           const AssetResource::KnownContent& content,
                                           const ArchiveFolder& folder, const std::string& name);

} // namespace harbory
