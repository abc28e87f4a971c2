// The destination folder: choosing it, restoring it at launch, the safety check for folders that
// hold other files, and the ledger summary and free space shown for it.
#include "app/Exporter.h"
#include "app/LedgerSummary.h"
#include "core/ArchiveLock.h"
#include "core/DestinationSafety.h"
#include "core/DiskSpace.h"
#include "core/Ledger.h"
#include "core/SQLiteLedgerStore.h"

#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

namespace {

bool ledgerExists(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / SQLiteLedgerStore::fileName, error);
}

struct RestoredDestination {
    fs::path folder;
    std::string name;
    std::optional<std::int64_t> freeBytes;
};

} // namespace

void Exporter::chooseDestination() {
    if (isSyncing_) {
        return;
    }
    QPointer<Exporter> self(this);
    platform_.chooseFolder(
        {QT_TRANSLATE_NOOP("Harbory", "Choose"),
         QT_TRANSLATE_NOOP("Harbory",
                           "Choose the folder where Harbory will save your photo archive"),
         destination_},
        [self](std::optional<fs::path> chosen) {
            if (!self || !chosen || self->isSyncing_) {
                return;
            }
            Exporter& exporter = *self;
            exporter.spaceStatusShown_ = false;
            const fs::path folder = *chosen;
            // An archive in, at or around the library folder would be read back as photos.
            const auto library =
                exporter.libraryBookmark_
                    ? exporter.platform_.resolveBookmark(*exporter.libraryBookmark_)
                    : std::nullopt;
            if (auto problem = DestinationSafety::libraryLocationOverlap(
                    folder, library ? library->string() : std::string())) {
                exporter.setStatus(std::move(*problem));
                return;
            }
            exporter.publish(exporter.destination_, folder, &Exporter::destinationURLChanged);
            exporter.publish(exporter.destinationName_, DiskSpace::displayName(folder),
                             &Exporter::destinationNameChanged);
            exporter.publish(exporter.freeBytes_, DiskSpace::freeBytes(folder),
                             &Exporter::freeBytesChanged);
            exporter.saveSettings();
            exporter.refreshLedgerSummary(folder);
            exporter.refreshPreflight();
            exporter.recomputeRemaining();
            exporter.checkDestinationSafety(folder);
            if (!exporter.stats_ && exporter.accessGranted_ && !exporter.isScanning_ &&
                !exporter.isSyncing_) {
                exporter.scanLibrary();
            }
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
    QtConcurrent::run(
        &backgroundPool_,
        [platform, bookmark = *savedBookmark_]() -> std::optional<RestoredDestination> {
            const auto folder = platform->resolveBookmark(bookmark);
            if (!folder) {
                return std::nullopt;
            }
            return RestoredDestination{*folder, DiskSpace::displayName(*folder),
                                       DiskSpace::freeBytes(*folder)};
        })
        .then(this, [this, done](std::optional<RestoredDestination> restored) {
            // The user may have chosen a folder while the bookmark resolved: theirs stays.
            if (!restored || destination_) {
                done();
                return;
            }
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
    if (ledgerExists(folder)) {
        publish(destinationSafetyChecking_, false, &Exporter::destinationSafetyCheckingChanged);
        publish(destinationNeedsConfirmation_, false,
                &Exporter::destinationNeedsConfirmationChanged);
        return;
    }
    publish(destinationSafetyChecking_, true, &Exporter::destinationSafetyCheckingChanged);
    publish(destinationNeedsConfirmation_, false, &Exporter::destinationNeedsConfirmationChanged);
    QtConcurrent::run(&backgroundPool_, [folder] {
        return DestinationSafety::hasUserVisibleFiles(folder);
    }).then(this, [this, folder](bool hasVisibleFiles) {
        // A result for a folder that is no longer the destination is dropped.
        if (!destination_ || *destination_ != folder) {
            return;
        }
        publish(destinationSafetyChecking_, false, &Exporter::destinationSafetyCheckingChanged);
        // Asked again: a ledger created meanwhile wins.
        publish(destinationNeedsConfirmation_,
                DestinationSafety::needsConfirmation(ledgerExists(folder), hasVisibleFiles),
                &Exporter::destinationNeedsConfirmationChanged);
    });
}

void Exporter::confirmDestination() {
    if (!destination_ || isSyncing_) {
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
        publish(freeBytes_, DiskSpace::freeBytes(*destination_), &Exporter::freeBytesChanged);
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
    if (!destination_ || isSyncing_ || destinationPollRunning_) {
        return;
    }
    destinationPollRunning_ = true;
    const fs::path folder = *destination_;
    QtConcurrent::run(&backgroundPool_, [folder] {
        return DiskSpace::freeBytes(folder);
    }).then(this, [this, folder](std::optional<std::int64_t> free) {
        destinationPollRunning_ = false;
        if (!destination_ || *destination_ != folder || isSyncing_ || free == freeBytes_) {
            return;
        }
        const bool reconnected = free && !freeBytes_;
        publish(freeBytes_, free, &Exporter::freeBytesChanged);
        if (reconnected) {
            // The disk came back: everything read from it is read again.
            publish(destinationName_, DiskSpace::displayName(folder),
                    &Exporter::destinationNameChanged);
            refreshLedgerSummary(folder);
            recomputeRemaining();
            checkDestinationSafety(folder);
            if (accessGranted_ && !stats_ && !isScanning_) {
                scanLibrary();
            }
        }
        clearSpaceStatusIfFixed();
    });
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
