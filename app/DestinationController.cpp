#include "app/DestinationController.h"

#include "core/ArchiveLock.h"
#include "core/DestinationSafety.h"
#include "core/SQLiteLedgerStore.h"

#include <QPointer>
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

DestinationController::DestinationController(PlatformServices& platform, DiskProbe disk,
                                             QThreadPool& pool, Context context,
                                             std::chrono::milliseconds pollInterval)
    : platform_(platform), disk_(std::move(disk)), pool_(pool), context_(std::move(context)) {
    poll_.setInterval(pollInterval);
    connect(&poll_, &QTimer::timeout, this, &DestinationController::pollDestination);
    poll_.start();
}

QUrl DestinationController::destinationURL() const {
    return folder_ ? QUrl::fromLocalFile(QString::fromStdString(folder_->string())) : QUrl();
}

QVariant DestinationController::freeBytesValue() const {
    return freeBytes_ ? QVariant(qint64(*freeBytes_)) : QVariant();
}

void DestinationController::chooseDestination() {
    if (context_.busy()) {
        return;
    }
    QPointer<DestinationController> self(this);
    platform_.chooseFolder(
        {QT_TRANSLATE_NOOP("Harbory", "Choose"),
         QT_TRANSLATE_NOOP("Harbory",
                           "Choose the folder where Harbory will save your photo archive"),
         folder_},
        [self](std::optional<fs::path> chosen) {
            if (!self || !chosen) {
                return;
            }
            self->useDestination(*chosen);
        });
}

void DestinationController::useDestination(const fs::path& folder) {
    if (context_.busy()) {
        return;
    }
    const long long choice = ++choice_;
    PlatformServices* platform = &platform_;
    const auto library = context_.libraryLocation();
    const DiskProbe disk = disk_;
    QtConcurrent::run(&pool_, [platform, folder, library, disk] {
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
        // A later choice wins, and a run, a reset or a check that started meanwhile keeps its
        // destination.
        if (choice != choice_ || context_.busy()) {
            return;
        }
        if (facts.refusal) {
            emit refused(QString::fromStdString(*facts.refusal));
            return;
        }
        show(facts.folder, facts.name, facts.freeBytes, facts.bookmark);
        emit folderApplied(true);
        emit destinationApplied();
    });
}

void DestinationController::setSavedBookmark(std::optional<std::vector<std::uint8_t>> bookmark) {
    savedBookmark_ = std::move(bookmark);
}

void DestinationController::restoreSavedDestination(std::function<void()> done) {
    if (!done) {
        done = [] {};
    }
    if (folder_ || !savedBookmark_) {
        done();
        return;
    }
    PlatformServices* platform = &platform_;
    const DiskProbe disk = disk_;
    const long long choice = choice_;
    QtConcurrent::run(
        &pool_,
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
            if (!restored || folder_ || choice != choice_) {
                done();
                return;
            }
            show(restored->folder, restored->name, restored->freeBytes, restored->bookmark);
            emit folderApplied(false);
            done();
        });
}

void DestinationController::show(const fs::path& folder, const std::string& name,
                                 const std::optional<std::int64_t>& freeBytes,
                                 const std::optional<std::vector<std::uint8_t>>& bookmark) {
    bookmark_ = bookmark;
    publish(folder_, folder, &DestinationController::destinationURLChanged);
    publish(name_, name, &DestinationController::destinationNameChanged);
    publish(freeBytes_, freeBytes, &DestinationController::freeBytesChanged);
    checkDestinationSafety(folder);
}

void DestinationController::checkDestinationSafety(const fs::path& folder) {
    publish(safetyChecking_, true, &DestinationController::destinationSafetyCheckingChanged);
    publish(needsConfirmation_, false, &DestinationController::destinationNeedsConfirmationChanged);
    QtConcurrent::run(&pool_, [folder] {
        // A folder that already holds a ledger is an archive: nothing to confirm.
        const bool hasLedger = ledgerExists(folder);
        return DestinationSafety::needsConfirmation(
            hasLedger, !hasLedger && DestinationSafety::hasUserVisibleFiles(folder));
    }).then(this, [this, folder](bool needsConfirmation) {
        // A result for a folder that is no longer the destination is dropped.
        if (!folder_ || *folder_ != folder) {
            return;
        }
        publish(safetyChecking_, false, &DestinationController::destinationSafetyCheckingChanged);
        publish(needsConfirmation_, needsConfirmation,
                &DestinationController::destinationNeedsConfirmationChanged);
    });
}

void DestinationController::confirmDestination() {
    if (!folder_ || !needsConfirmation_ || context_.busy()) {
        return;
    }
    const fs::path folder = *folder_;
    QtConcurrent::run(&pool_, [folder]() -> std::string {
        try {
            // Creating the ledger marks the folder as an archive for every later check; like
            // every write to an archive it waits for no other writer.
            const ArchiveLock writer =
                ArchiveLock::acquire(folder, "Harbory");
            SQLiteLedgerStore::openIn(folder, false)->close();
        } catch (const ArchiveBusyError& busy) {
            return busy.what();
        } catch (const std::exception&) {
            // The engine's own open at sync start reports the problem.
        }
        return {};
    }).then(this, [this, folder](const std::string& refusal) {
        if (!folder_ || *folder_ != folder) {
            return;
        }
        if (!refusal.empty()) {
            // Whoever writes there now creates the ledger; the folder is asked about again then.
            emit refused(QString::fromStdString(refusal));
            return;
        }
        publish(needsConfirmation_, false,
                &DestinationController::destinationNeedsConfirmationChanged);
        publish(safetyChecking_, false, &DestinationController::destinationSafetyCheckingChanged);
        emit confirmed();
    });
}

void DestinationController::refreshFreeBytes() {
    if (folder_) {
        readDisk(*folder_, true);
    }
}

void DestinationController::openArchive() {
    if (folder_) {
        platform_.openFolder(*folder_);
    }
}

void DestinationController::pollDestination() {
    if (folder_ && !context_.syncing()) {
        readDisk(*folder_, false);
    }
}

void DestinationController::readDisk(const fs::path& folder, bool always) {
    if (readRunning_ && !always) {
        readAgain_ = true;
        return;
    }
    readRunning_ = true;
    const DiskProbe disk = disk_;
    // The name is read again only for a disk that was away: it may come back with another.
    const bool wasAway = !freeBytes_.has_value();
    QtConcurrent::run(&pool_, [disk, folder, wasAway] {
        const auto free = disk.freeBytes(folder);
        return std::make_pair(free, free && wasAway ? disk.name(folder) : std::string());
    }).then(this, [this, folder](std::pair<std::optional<std::int64_t>, std::string> read) {
        readRunning_ = false;
        applyDisk(folder, read.first, read.second);
        if (std::exchange(readAgain_, false)) {
            pollDestination();
        }
    });
}

void DestinationController::applyDisk(const fs::path& folder, std::optional<std::int64_t> free,
                                      const std::string& name) {
    if (!folder_ || *folder_ != folder) {
        return;
    }
    if (free != freeBytes_) {
        const bool cameBack = free && !freeBytes_;
        publish(freeBytes_, free, &DestinationController::freeBytesChanged);
        if (cameBack && !context_.syncing()) {
            if (!name.empty()) {
                publish(name_, name, &DestinationController::destinationNameChanged);
            }
            checkDestinationSafety(folder);
            emit reconnected();
        }
    }
    // Also for an unchanged figure: a stop message may be settled by what the space is compared
    // with (the library's figures, what remains to copy), which may have arrived since.
    emit freeSpaceRead();
}

} // namespace harbory
