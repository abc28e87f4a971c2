// Copies an asset's sidecars (AssetSidecar) into the archive beside the files they describe, under
// names built on those files' archived names (SidecarNames::archivedName), so that editors find
// them there again.
//
// A sidecar is copied when the archive has no copy of it yet or when its version in the library
// differs from the one recorded. A changed sidecar never loses the copy it replaces: the earlier
// copy moves to a numbered name (SidecarNames::versionedName) and the new one takes the name
// editors look for. A sidecar whose bytes turn out unchanged is only recorded with its new
// version. Every copy goes through a ".part" file like the asset's own files (no link followed,
// created exclusively, byte count checked and digested, moved without replacing anything); a
// file under the name that no sync recorded is never replaced or moved.
//
// Touches only the archive and the library, never the engine's state or the ledger: callers
// read the recorded copies before and record the answer after, holding the engine's mutex for
// those, and call this without it. Never throws: a sidecar that cannot be copied is answered as
// a failure and tried again at the next sync.
#pragma once

#include "core/ArchivedSidecar.h"
#include "core/LedgerRow.h"
#include "engine/photos/PhotoLibrary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

// Where an asset's files stand in the archive, archive-relative; a role without a file is none.
struct ArchivedAssetPaths {
    // The file that stands for the asset (the ledger's relative_path).
    std::string main;
    std::optional<std::string> original;
    std::optional<std::string> alternate;
    std::optional<std::string> edited;
    std::optional<std::string> pairedVideo;
    std::optional<std::string> editedPairedVideo;

    // The paths a done ledger row names. Its relative_path is taken for the original: a row
    // cannot tell it apart from an edited version copied alone.
    static ArchivedAssetPaths of(const LedgerRow& row);
};

struct SidecarCopies {
    // Rows to record: every copy written, moved or found unchanged with a new version.
    std::vector<ArchivedSidecar> recorded;
    // Archive-relative paths of the sidecar copies written by this call, and of unrecorded
    // copies an earlier run left (their bytes may not be durable yet): these are recorded only
    // with a flushed batch.
    std::vector<std::string> written;
    // One sentence per sidecar that could not be copied, naming it and why.
    std::vector<std::string> failures;
};

// Copies the asset's new and changed sidecars beside its files. `resources` are the asset's
// resources (to tell which file each sidecar describes; a sidecar of a file that was not
// archived goes beside the main file), `known` what the ledger recorded for the asset.
SidecarCopies archiveSidecars(PhotoLibrary& library, const std::string& assetId,
                              const ResourceList& resources, const SidecarList& sidecars,
                              const ArchivedAssetPaths& paths,
                              const std::vector<ArchivedSidecar>& known,
                              const std::filesystem::path& root);

} // namespace harbory
