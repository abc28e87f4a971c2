// The events through which one engine run reports to its consumer (the controller or the
// headless command). Events of one run are delivered in the order they were emitted; the emit
// callback may be called from any thread. Plain values, safe to copy between threads.
#pragma once

#include "core/RunInterruption.h"
#include "engine/ActivityItem.h"
#include "engine/photos/UnreadableItem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace harbory {

namespace ExportEvents {

// Another writer held the archive, or opening the ledger failed; the only event of that run.
struct FailedToStart {
    std::string message;
    // The message is a whole sentence to show as it is (another writer holds the archive).
    bool isSentence = false;
};

// Once, after the library was fetched and before any asset; repeats the caller's estimate.
struct Started {
    long long total = 0;
    std::int64_t totalBytes = 0;
};

// After each processed asset (copied or failed for good), and after the sidecars of an asset
// already in the archive were copied or failed (syncedCount and copiedBytes then unchanged).
struct Advanced {
    long long syncedCount = 0;
    std::int64_t copiedBytes = 0;
    std::optional<ActivityItem> item;
};

// While a resource downloads; every download ends with a fraction of exactly 1.0.
struct AssetProgress {
    std::string filename;
    double fraction = 0;
};

// Once, last.
struct Finished {
    bool cancelled = false;
    std::optional<InterruptReason> interruption;
    long long downloaded = 0;
    long long failed = 0;
    std::int64_t onDiskBytes = 0;
    // What the interruption's sentence names: the refusing folder for the permission and
    // read-only reasons, the ledger's error for ledgerWriteFailed; empty otherwise.
    std::string interruptionDetail = {};
    // Done assets of the archive dated only by their file's modification time.
    long long datedByFileTime = 0;
    // Done assets whose original is not a complete image or movie, copied as it is.
    long long damaged = 0;
    // The library's files and folders that could not be read, so nothing of them was synced.
    std::vector<UnreadableItem> unreadable = {};
    // Sidecars this run could not copy beside their asset's files; the next sync tries again.
    long long sidecarFailures = 0;
};

} // namespace ExportEvents

using ExportEvent =
    std::variant<ExportEvents::FailedToStart, ExportEvents::Started, ExportEvents::Advanced,
                 ExportEvents::AssetProgress, ExportEvents::Finished>;

// Receives the events of a run; callable from any thread.
using EmitCallback = std::function<void(const ExportEvent&)>;

} // namespace harbory
