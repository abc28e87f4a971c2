// Exports one asset into the archive: plans its names, claims them against the run's other
// workers and the ledger, writes the files the policy selects, verifies them, stamps their dates
// and copies its sidecars beside its files (SidecarExport); a sidecar that cannot be copied
// does not fail the asset. Up to three attempts; disk-full and vanished-destination failures
// stop the run instead. A copied asset comes back with the ledger entry to record once its
// files are durable (Processed::toRecord, DurableBatch), its name claims still held; a failure
// is recorded at once.
//
// Called by the engine's worker threads while they hold the engine's mutex through `lock`.
// Planning, claiming and the ledger's writes happen without releasing it; downloads, renders,
// the checks of the written files, their date stamps and the retry waits release it and take it
// again. `state` and `ledger` are touched only while the
// mutex is held. Never throws.
#pragma once

#include "core/LedgerStore.h"
#include "engine/AssetOutcome.h"
#include "engine/EngineState.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace harbory {

// `listed` is the asset as the run's listing gave it (the album map knows it by its identifier);
// `asset` is the same one under its lasting identifier when the engine settled a provisional one
// before the copy, else `listed` itself. An asset whose identifier is still provisional is
// recorded under the one its library settles once its files are copied; a failure too, when its
// files can be read for it. One whose names turn out to need a token (a name another asset of
// the run claims) is settled then, and the token made of its lasting identifier. An original
// its library has not read whole (PhotoAsset::originalUnchecked) is judged by the check of its
// copy, which holds the very bytes the library read: an image that is not complete is a damaged
// original, archived as it is with a note saying so.
AssetOutcome exportAsset(EngineState& state, std::unique_lock<std::mutex>& lock,
                         PhotoLibrary& library, long long generation, const PhotoAsset& listed,
                         const PhotoAsset& asset, const ResourceList& resources,
                         std::int64_t expectedBytes, const std::filesystem::path& root,
                         LedgerStore& ledger);

// Drops the name claims of the asset: when its export ends, or once its batch is recorded.
void releaseClaims(EngineState& state, const std::string& assetId);

} // namespace harbory
