// The destination folder: choosing it, restoring it at launch, the safety check for folders that
// hold other files, and the ledger summary and free space shown for it.
#include "app/Exporter.h"
#include "app/LedgerSummary.h"
#include "core/ArchiveLock.h"
#include "core/DestinationSafety.h"
#include "core/Ledger.h"
#include "core/SQLiteLedgerStore.h"

#include <QtConcurrent/QtConcurrent>
#include <utility>

namespace harbory {

namespace fs = std::filesystem;

namespace {

bool ledgerExists(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / SQLiteLedgerStore::fileName, error);
}

// What is read from a destination's disk off the main thread before it is shown.
struct DestinationFacts {
    fs::path folder;
    std::string name;
    std::optional<std::int64_t> freeBytes;
    std::optional<std::vector<std::uint8_t>> bookmark;
    // Set when the folder can't hold the archive; the rest is then empty.
    std::optional<std::string> refusal;
};

} // namespace

void Exporter::chooseDestination() {
    if (isSyncing_ || runActive_ || resetRunning_ || archiveCheck_.isRunning()) {
        return;
    }
    QPointer<Exporter> self(this);
    platform_.chooseFolder(
        {QT_TRANSLATE_NOOP("Harbory", "Choose"),
         QT_TRANSLATE_NOOP("Harbory",
                           "Choose the folder where Harbory will save your photo archive"),
         destination_},
        [self](std::optional<fs::path> chosen) {
            if (!self || !chosen) {
                return;
            }
            self->useDestination(*chosen);
        });
}

void Exporter::useDestination(const fs::path& folder) {
    if (isSyncing_ || runActive_ || resetRunning_ || archiveCheck_.isRunning()) {
        return;
    }
    const long long choice = ++destinationChoice_;
    PlatformServices* platform = &platform_;
    const auto library = libraryLocation_;
    const DiskProbe disk = diskProbe();
    QtConcurrent::run(&backgroundPool_, [platform, folder, library, disk] {
        DestinationFacts facts;
        facts.folder = folder;
        // An archive in, at or around the library folder would be read back as photos.
        if (auto problem = DestinationSafety::libraryLocationOverlap(
                folder, library ? library->string() : std::string())) {
            facts.refusal = std::move(problem);
            return facts;
        }
        facts.name = disk.name(folder);
        facts.freeBytes = disk.freeBytes(folder);
        facts.bookmark = platform->createBookmark(folder);
        return facts;
    }).then(this, [this, choice](DestinationFacts facts) {
        // A later choice wins, and a run that started meanwhile keeps its destination.
        if (choice != destinationChoice_ || isSyncing_ || runActive_ || resetRunning_) {
            return;
        }
        spaceStatusShown_ = false;
        if (facts.refusal) {
            setStatus(std::move(*facts.refusal));
            return;
        }
        destinationBookmark_ = facts.bookmark;
        publish(destination_, facts.folder, &Exporter::destinationURLChanged);
        publish(destinationName_, facts.name, &Exporter::destinationNameChanged);
        publish(freeBytes_, facts.freeBytes, &Exporter::freeBytesChanged);
        saveSettings();
        refreshLedgerSummary(facts.folder);
        refreshPreflight();
        recomputeRemaining();
        checkDestinationSafety(facts.folder);
        if (!stats_ && accessGranted_ && !isScanning_ && !isSyncing_) {
            scanLibrary();
        }
        emit destinationApplied();
    });
}

void Exporter::restoreSavedDestination(std::function<void()> done) {
    if (!done) {
        done = [] {};
    }
    if (destination_ || !savedBookmark_) {
        done();
        return;
    }
    PlatformServices* platform = &platform_;
    const DiskProbe disk = diskProbe();
    const long long choice = destinationChoice_;
    QtConcurrent::run(
        &backgroundPool_,
        [platform, disk, bookmark = *savedBookmark_]() -> std::optional<DestinationFacts> {
            const auto folder = platform->resolveBookmark(bookmark);
            if (!folder) {
                return std::nullopt;
            }
            return DestinationFacts{*folder, disk.name(*folder), disk.freeBytes(*folder), bookmark,
                                    std::nullopt};
        })
        .then(this, [this, done, choice](std::optional<DestinationFacts> restored) {
            // The user may have chosen a folder while the bookmark resolved: theirs stays.
            if (!restored || destination_ || choice != destinationChoice_) {
                done();
                return;
            }
            destinationBookmark_ = restored->bookmark;
            publish(destination_, restored->folder, &Exporter::destinationURLChanged);
            publish(destinationName_, restored->name, &Exporter::destinationNameChanged);
            publish(freeBytes_, restored->freeBytes, &Exporter::freeBytesChanged);
            refreshLedgerSummary(restored->folder);
            refreshPreflight();
            recomputeRemaining();
            checkDestinationSafety(restored->folder);
            if (accessGranted_ && !stats_ && !isScanning_ && !isSyncing_) {
                scanLibrary();
            }
            done();
        });
}

void Exporter::checkDestinationSafety(const fs::path& folder) {
    publish(destinationSafetyChecking_, true, &Exporter::destinationSafetyCheckingChanged);
    publish(destinationNeedsConfirmation_, false, &Exporter::destinationNeedsConfirmationChanged);
    QtConcurrent::run(&backgroundPool_, [folder] {
        // A folder that already holds a ledger is an archive: nothing to confirm.
        return DestinationSafety::needsConfirmation(
            ledgerExists(folder),
            !ledgerExists(folder) && DestinationSafety::hasUserVisibleFiles(folder));
    }).then(this, [this, folder](bool needsConfirmation) {
        // A result for a folder that is no longer the destination is dropped.
        if (!destination_ || *destination_ != folder) {
            return;
        }
        publish(destinationSafetyChecking_, false, &Exporter::destinationSafetyCheckingChanged);
        publish(destinationNeedsConfirmation_, needsConfirmation,
                &Exporter::destinationNeedsConfirmationChanged);
    });
}

void Exporter::confirmDestination() {
    if (!destination_ || isSyncing_ || !destinationNeedsConfirmation_) {
        return;
    }
    const fs::path folder = *destination_;
    QtConcurrent::run(&backgroundPool_, [folder]() -> std::string {
        try {
            // Creating the ledger marks the folder as an archive for every later check; like
            // every write to an archive it waits for no other writer.
            const ArchiveLock writer =
                ArchiveLock::acquire(folder, "Harbory",
                                     std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
            SQLiteLedgerStore::openIn(folder, false)->close();
        } catch (const ArchiveBusyError& busy) {
            return busy.what();
        } catch (const std::exception&) {
            // The engine's own open at sync start reports the problem.
        }
        return {};
    }).then(this, [this, folder](const std::string& refusal) {
        if (!destination_ || *destination_ != folder) {
            return;
        }
        if (!refusal.empty()) {
            // Whoever writes there now creates the ledger; the folder is asked about again then.
            setStatus(refusal);
            return;
        }
        publish(destinationNeedsConfirmation_, false,
                &Exporter::destinationNeedsConfirmationChanged);
        publish(destinationSafetyChecking_, false, &Exporter::destinationSafetyCheckingChanged);
        refreshLedgerSummary(folder);
        refreshPreflight();
        recomputeRemaining();
    });
}

void Exporter::refreshFreeBytes() {
    if (destination_) {
        readDestinationDisk(*destination_, true);
    }
}

void Exporter::openArchive() {
    if (destination_) {
        platform_.openFolder(*destination_);
    }
}

void Exporter::refreshLedgerSummary(const fs::path& folder) {
    const long long generation = ++ledgerReadGeneration_;
    QtConcurrent::run(&backgroundPool_, [folder] {
        return LedgerSummary::read(folder);
    }).then(this, [this, folder, generation](LedgerSummary summary) {
        // A later read, or another destination, wins; a run's own figures arrive with its end.
        if (generation != ledgerReadGeneration_ || !destination_ || *destination_ != folder) {
            return;
        }
        applyLedgerSummary(summary);
    });
}

void Exporter::applyLedgerSummary(const LedgerSummary& summary) {
    if (!summary.readable) {
        return; // an unreadable ledger leaves the summary as it was
    }
    publish(failedInLedger_, summary.failed, &Exporter::failedInLedgerChanged);
    publish(failedRows_, summary.failedRows, &Exporter::failedRowsChanged);
    doneBytesInLedger_ = summary.doneBytes;
    completedTotal_ = summary.completedTotal;
    lastSyncedAt_ = summary.lastSyncedAt;
    refreshPreflight();
    emit ledgerSummaryApplied();
}

void Exporter::pollDestination() {
    if (destination_ && !isSyncing_) {
        readDestinationDisk(*destination_, false);
    }
}

void Exporter::readDestinationDisk(const fs::path& folder, bool always) {
    if (destinationPollRunning_ && !always) {
        destinationPollAgain_ = true;
        return;
    }
    destinationPollRunning_ = true;
    const DiskProbe disk = diskProbe();
    // The name is read again only for a disk that was away: it may come back with another.
    const bool wasAway = !freeBytes_.has_value();
    QtConcurrent::run(&backgroundPool_, [disk, folder, wasAway] {
        const auto free = disk.freeBytes(folder);
        return std::make_pair(free, free && wasAway ? disk.name(folder) : std::string());
    }).then(this, [this, folder](std::pair<std::optional<std::int64_t>, std::string> read) {
        destinationPollRunning_ = false;
        applyDestinationDisk(folder, read.first, read.second);
        if (std::exchange(destinationPollAgain_, false)) {
            pollDestination();
        }
    });
}

void Exporter::applyDestinationDisk(const fs::path& folder, std::optional<std::int64_t> free,
                                    const std::string& name) {
    if (!destination_ || *destination_ != folder) {
        return;
    }
    // An unchanged figure may still settle a stop message: what the space is compared with (the
    // library's figures, what remains to copy) may have arrived since the last look.
    if (free != freeBytes_) {
        const bool reconnected = free && !freeBytes_;
        publish(freeBytes_, free, &Exporter::freeBytesChanged);
        if (reconnected && !isSyncing_) {
            // The disk came back: everything read from it is read again.
            if (!name.empty()) {
                publish(destinationName_, name, &Exporter::destinationNameChanged);
            }
            refreshLedgerSummary(folder);
            recomputeRemaining();
            checkDestinationSafety(folder);
            if (accessGranted_ && !stats_ && !isScanning_) {
                scanLibrary();
            }
        }
    }
    clearSpaceStatusIfFixed();
}

void Exporter::clearSpaceStatusIfFixed() {
    if (!spaceStatusShown_) {
        return;
    }
    const auto verdict = spaceVerdict();
    const bool fixed = spaceStatusReason_ == InterruptReason::diskFull ? verdict && verdict->fits
                                                                       : freeBytes_.has_value();
    if (fixed) {
        spaceStatusShown_ = false;
        setStatus(StatusLine{});
    }
}

} // namespace harbory
