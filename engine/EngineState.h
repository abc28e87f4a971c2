// The state of the export engine: its inputs from the controller, the current run's counters and
// the in-flight name claims. All of it is guarded by ExportEngine's one mutex (its serialized
// context): read or write a field only while holding that mutex.
#pragma once

#include "core/LedgerStore.h"
#include "core/ResourcePolicy.h"
#include "core/RunInterruption.h"
#include "engine/AlbumMap.h"
#include "engine/ArchiveFolder.h"
#include "engine/ArchivedSizes.h"
#include "engine/DurableBatch.h"
#include "engine/ExportEvent.h"
#include "engine/IdentifierSet.h"
#include "engine/RecordedSidecars.h"
#include "engine/photos/AssetFetchResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace harbory {

struct EngineState {
    // Workers idle while true.
    bool paused = false;
    // The last activity item id handed out; never reset.
    long long seq = 0;
    // The archive's ledger during a run; none outside runs.
    std::unique_ptr<LedgerStore> ledger;
    ResourcePolicy policy = ResourcePolicy::both;
    AlbumMap albumsByID;
    // Assets whose files are all on disk; the run skips them.
    IdentifierSet doneOnDiskIDs;
    // The sizes of the run's ledger's files, for assets listed under a provisional identifier.
    ArchivedSizes archivedSizes;
    // The run's library can list two assets that turn out to hold one photo
    // (PhotoLibrary::identifiesAssetsByContents), which is archived once.
    bool twinsPossible = false;
    // Then, the lasting identifiers of the assets the run has copied, each → the files placed
    // for it, which its row names: a twin's copy may be one of them (its bytes found under a
    // shared name and taken over). Paths as text: a path object keeps each of its parts too.
    std::unordered_map<std::string, std::vector<std::string>> settledInRun;
    // The ledger's sidecar copies of done assets, read once when the run starts.
    RecordedSidecars recordedSidecars;
    // A run whose generation equals this stops.
    long long cancelledGeneration = 0;
    // The run's emit callback while a run is going on; empty otherwise.
    EmitCallback emitEvent;
    std::optional<AssetFetchResult> currentAssets;
    long long runLibraryTotal = 0;
    long long runNextIndex = 0;
    long long runProcessed = 0;
    // Estimated bytes of the assets copied in this run.
    std::int64_t runCopied = 0;
    long long runDownloaded = 0;
    std::optional<InterruptReason> runInterruption;
    std::string runInterruptionDetail;
    // Sidecars this run could not copy (their assets were copied or were in the archive).
    long long runSidecarFailures = 0;
    // The filesystem (st_dev) the destination folder was on when the run started. A disk that is
    // unmounted mid-run leaves its empty mount point behind; the path then leads to another
    // filesystem, and writing there would put the archive on the wrong disk.
    std::optional<std::uint64_t> destinationDevice;
    // Copied assets whose files wait to be made durable and recorded together.
    DurableBatch batch;
    DurableBatch::Limits batchLimits;
    // Tests watch (and interrupt) the batches' commits through this.
    BatchObserver batchObserver;
    // The flushes of the archive's root folder, open for the whole run; none outside a run.
    ArchiveFlush* archiveFlush = nullptr;
    // Claimed relative path → identifier of the asset writing it.
    std::unordered_map<std::string, std::string> inFlightPaths;
    // The same claims by their path with ASCII letters folded to lower case → claiming asset:
    // on a disk that ignores case, case variants are one file, and every new name is checked
    // against every claim of the batches not yet recorded.
    std::unordered_multimap<std::string, std::string> inFlightFoldedPaths;
    // Each claiming asset → the paths it claimed (some may have been taken over since), so that
    // dropping one asset's claims does not look through every claim of the batch.
    std::unordered_map<std::string, std::vector<std::string>> claimsByAsset;
    // The date folder opened last (its path as asked for), kept for the run: assets come in
    // date order, so the next one mostly goes into the same folder, which is then reached
    // without opening every level again.
    std::optional<std::filesystem::path> lastDateFolderPath;
    std::optional<ArchiveFolder> lastDateFolder;

    // The wait before retry n is retryBaseDelay × 2^n (500 ms, then 1000 ms). Tests shorten it.
    std::chrono::milliseconds retryBaseDelay{250};
};

} // namespace harbory
