/*
 * Decides when sidecars are copied and turns the result into an outcome for the engine.
 * refreshSidecars drops assets with nothing to do, calls copySidecars, and builds an activity item
 * from what was written and what failed. Both expect the mutex to be held through lock on entry.
 * It is given up only around archiveSidecars, so the ledger calls and the change to state.seq
 * happen while it is held.
 */
#include "engine/SidecarExport.h"

#include "engine/DurableBatch.h"
#include "engine/ReleasedLock.h"
#include "engine/ResourceTransfer.h"

#include <exception>
#include <string>
#include <vector>

namespace harbory {

namespace {

namespace fs = std::filesystem;

constexpr const char* sidecarNote = "sidecar not copied — will retry";

std::string joined(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& sentence : sentences) {
        text += (text.empty() ? "" : " ") + sentence;
    }
    return text;
}

} // namespace

// An empty optional means the asset has no sidecars; a SidecarCopies with empty lists means it has
// some, but nothing came of them. refreshSidecars treats the two differently.
std::optional<SidecarCopies> copySidecars(std::unique_lock<std::mutex>& lock, PhotoLibrary& library,
                                          const PhotoAsset& asset, const ResourceList& resources,
                                          const ArchivedAssetPaths& archived, const fs::path& root,
                                          LedgerStore& ledger) {
    const SidecarList sidecars = library.sidecars(asset);
    if (sidecars.empty()) {
        return std::nullopt;
    }
    // Read before the mutex is given up, because the ledger may not be touched during the copying.
    const std::vector<ArchivedSidecar> known = ledger.sidecarsOf(asset.localIdentifier);
    SidecarCopies copies;
    {
        // The inner block ends the release before the return, so the caller looks at the copies
        // with the mutex held again.
        ReleasedLock released(lock);
        copies = archiveSidecars(library, asset.localIdentifier, resources, sidecars, archived,
                                 known, root);
    }
    return copies;
}

// Replaces both fields, so a note already on the item is lost once a copy has failed.
void noteSidecarFailures(const SidecarCopies& copies, ActivityItem& item) {
    if (copies.failures.empty()) {
        return;
    }
    item.note = sidecarNote;
    item.errorDetail = joined(copies.failures);
}

AssetOutcome refreshSidecars(EngineState& state, std::unique_lock<std::mutex>& lock,
                             PhotoLibrary& library, const PhotoAsset& asset, const fs::path& root,
                             LedgerStore& ledger) {
    try {
        const SidecarList sidecars = library.sidecars(asset);
        // An unchanged list ends here, before the ledger is asked and before the mutex is given
        // up.
        if (sidecars.empty() || state.recordedSidecars.unchanged(asset, sidecars)) {
            return AssetOutcomes::Skipped{};
        }
        // Without a done row there are no archived paths to put the sidecars beside.
        const std::optional<LedgerRow> row = ledger.doneRow(asset.localIdentifier);
        if (!row) {
            return AssetOutcomes::Skipped{};
        }
        const ResourceList resources = library.resources(asset);
        const std::optional<SidecarCopies> copies = copySidecars(
            lock, library, asset, resources, ArchivedAssetPaths::of(*row), root, ledger);
        // A rating set in a sidecar after the asset was archived makes it a favourite (or no
        // longer one); recorded once its sidecars are in the archive, so the next sync looks
        // again while one of them could not be copied.
        if (row->isFavorite != asset.isFavorite && (!copies || copies->failures.empty())) {
            try {
                // Ledger failures are caught here and below on their own, since the outer catch
                // would turn them into Skipped.
                ledger.setFavorite(asset.localIdentifier, asset.isFavorite);
            } catch (const std::exception& error) {
                return ledgerStop(error);
            }
        }
        // copySidecars lists the sidecars again and may find none, although the list above had
        // some.
        if (!copies) {
            return AssetOutcomes::Skipped{};
        }
        if (copies->written.empty()) {
            // No new file: unchanged bytes with a new source version need only their record.
            if (!copies->recorded.empty()) {
                try {
                    ledger.recordSidecars(copies->recorded);
                } catch (const std::exception& error) {
                    return ledgerStop(error);
                }
            }
            if (copies->failures.empty()) {
                return AssetOutcomes::Skipped{};
            }
        }
        // A written "2024/IMG_1.CR2.xmp" gives the name "IMG_1.CR2.xmp"; with failures only, the
        // row names the asset's archived file.
        const std::string name = copies->written.empty()
                                     ? row->filename
                                     : fs::path(copies->written.front()).filename().string();
        ActivityItem item = ActivityItem::forAsset(
            ++state.seq, name, asset,
            copies->written.empty() ? row->relativePath : copies->written.front(), 0);
        for (const std::string& written : copies->written) {
            item.bytes += fileSizeOnDisk(root / written);
        }
        // One failure among several copies is enough for the failure note; the bytes of the
        // written ones still count.
        if (!copies->failures.empty()) {
            noteSidecarFailures(*copies, item);
        } else {
            // Zero cannot reach this branch: with no copy and no failure the function has already
            // returned.
            item.note = copies->written.size() == 1
                            ? std::string("sidecar updated")
                            : std::to_string(copies->written.size()) + " sidecars updated";
        }
        AssetOutcomes::SidecarsOnly outcome;
        outcome.item = std::move(item);
        outcome.failures = static_cast<long long>(copies->failures.size());
        // With nothing written, the records already went to the ledger above, so they are not
        // handed back a second time.
        if (!copies->written.empty()) {
            outcome.toRecord = LedgerEntry{std::nullopt, copies->recorded};
        }
        return outcome;
    } catch (const std::exception&) {
        // Nothing of the asset itself is at stake; the next sync looks again.
        return AssetOutcomes::Skipped{};
    }
}

} // namespace harbory
