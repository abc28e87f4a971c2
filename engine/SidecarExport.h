// The engine's side of an asset's sidecars: copying them beside its files once they are in the
// archive (copySidecars, whose copies are recorded with the asset's batch), and bringing new and
// changed sidecars of an asset archived before into the archive on their own (refreshSidecars).
// SidecarArchive does the copying; this unit decides when, what the activity log says, and what
// the ledger records.
//
// Called by the engine's worker threads while they hold the engine's mutex through `lock`; the
// copying releases it and takes it back. `state` and `ledger` are touched only while the mutex
// is held. Never throws.
#pragma once

#include "core/LedgerStore.h"
#include "engine/ActivityItem.h"
#include "engine/AssetOutcome.h"
#include "engine/EngineState.h"
#include "engine/SidecarArchive.h"
#include "engine/photos/PhotoLibrary.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace harbory {

// Copies the asset's new and changed sidecars beside its archived files (`archived`), without
// the engine's mutex; none when the asset has no sidecars. The copies are to be recorded with
// the asset's batch (SidecarCopies::recorded).
std::optional<SidecarCopies> copySidecars(std::unique_lock<std::mutex>& lock, PhotoLibrary& library,
                                          const PhotoAsset& asset, const ResourceList& resources,
                                          const ArchivedAssetPaths& archived,
                                          const std::filesystem::path& root, LedgerStore& ledger);

// Says on the asset's activity row that some of its sidecars could not be copied, and why; the
// next sync tries them again. Leaves the row alone when every copy succeeded.
void noteSidecarFailures(const SidecarCopies& copies, ActivityItem& item);

// For an asset already in the archive: copies its new and changed sidecars beside its files;
// new copies come back to be recorded with their batch (toRecord). Skipped when there is nothing
// to copy; SidecarsOnly when something was copied or failed; Aborted when the ledger cannot take
// the record.
AssetOutcome refreshSidecars(EngineState& state, std::unique_lock<std::mutex>& lock,
                             PhotoLibrary& library, const PhotoAsset& asset,
                             const std::filesystem::path& root, LedgerStore& ledger);

} // namespace harbory
