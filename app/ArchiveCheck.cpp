/*
 * Runs one archive check at a time on a private thread and lands its result in state_ on the main
 * thread. start() creates a Shared block for the check, runCheck() does the blocking work and
 * returns an Outcome, and a continuation hands that to applyOutcome(). Meanwhile progress passes
 * through the Shared block, under its mutex, to applyProgress(). state_ is touched on the main
 * thread only, so the worker needs no lock for it.
 */
#include "app/ArchiveCheck.h"

#include "core/ArchiveLock.h"
#include "core/SQLiteLedgerStore.h"

#include <QtConcurrent/QtConcurrent>
#include <chrono>
#include <mutex>
#include <optional>

namespace harbory {

namespace fs = std::filesystem;

// What the check's thread and the main thread share while a check runs.
struct ArchiveCheck::Shared {
    // Used by the worker to post progress; it stays valid because the destructor waits for the
    // worker to end.
    ArchiveCheck* owner = nullptr;
    ArchiveVerifier verifier;
    std::mutex mutex;
    // Guarded by `mutex`, as is `delivering`; a newer report overwrites an undelivered one.
    VerifyProgress latest;
    // A progress delivery is queued to the main thread and has not read `latest` yet.
    bool delivering = false;
};

struct ArchiveCheck::Outcome {
    bool refused = false;
    VerifySummary summary;
    std::vector<VerifyFinding> findings;
    long long marked = 0;
    StatusLine problem;
};

ArchiveCheck::ArchiveCheck(QObject* parent) : QObject(parent) {
    // A pool of its own lets the destructor wait for this check alone, without waiting for other
    // work in the global pool.
    pool_.setMaxThreadCount(1);
}

ArchiveCheck::~ArchiveCheck() {
    cancel();
    pool_.waitForDone();
}

void ArchiveCheck::start(const fs::path& archive) {
    if (isRunning()) {
        return;
    }
    // A new block for each check gives it its own verifier, so a cancel meant for an earlier check
    // cannot stop this one, and its address tells the continuation which check it belongs to.
    auto shared = std::make_shared<Shared>();
    shared->owner = this;
    shared_ = shared;
    state_ = ArchiveCheckState{};
    state_.phase = ArchiveCheckState::Phase::running;
    emit changed();
    QtConcurrent::run(&pool_, [archive, shared] {
        return runCheck(archive, shared);
    }).then(this, [this, shared](Outcome outcome) {
        // Only the check that is current may land (a dismissed or replaced one is dropped).
        if (shared_ != shared) {
            return;
        }
        applyOutcome(std::move(outcome));
    });
}

void ArchiveCheck::cancel() {
    if (shared_ && isRunning()) {
        shared_->verifier.cancel();
    }
}

void ArchiveCheck::dismiss() {
    if (isRunning() || state_.phase == ArchiveCheckState::Phase::idle) {
        return;
    }
    state_ = ArchiveCheckState{};
    emit changed();
}

void ArchiveCheck::applyProgress() {
    if (!shared_ || !isRunning()) {
        return;
    }
    {
        // Reading `latest` and clearing the flag under one lock loses no report: one stored before
        // is read here, and one stored after finds the flag cleared and queues a new delivery.
        const std::lock_guard lock(shared_->mutex);
        state_.progress = shared_->latest;
        shared_->delivering = false;
    }
    emit changed();
}

void ArchiveCheck::applyOutcome(Outcome outcome) {
    state_.phase =
        outcome.refused ? ArchiveCheckState::Phase::refused : ArchiveCheckState::Phase::finished;
    if (!outcome.refused) {
        // The last progress report may still be queued or may have been skipped, so the final
        // counts come from the summary. They are read before the summary is moved from below.
        state_.progress.filesDone = outcome.summary.filesChecked;
        state_.progress.bytesDone = outcome.summary.bytesRead;
    }
    state_.summary = std::move(outcome.summary);
    state_.findings = std::move(outcome.findings);
    state_.markedAssets = outcome.marked;
    state_.problem = std::move(outcome.problem);
    emit changed();
    if (state_.markedAssets > 0) {
        emit ledgerChanged();
    }
}

// Runs on the pool's thread. Each early return hands back a complete Outcome: through refuse()
// when the check could not start, or with `refused` false when there are results to show, even if
// marking failed.
ArchiveCheck::Outcome ArchiveCheck::runCheck(const fs::path& archive,
                                             const std::shared_ptr<Shared>& shared) {
    Outcome outcome;
    auto refuse = [&outcome](StatusLine problem) {
        outcome.refused = true;
        outcome.problem = std::move(problem);
        return std::move(outcome);
    };
    std::error_code error;
    // The error_code overload makes an unreachable disk answer false instead of throwing on the
    // worker.
    if (!fs::is_directory(archive, error)) {
        return refuse({QT_TRANSLATE_NOOP("Harbory", "Can't reach the archive at %1. Reconnect the "
                                                    "disk and check again."),
                       {archive.string()}});
    }
    if (!fs::exists(archive / SQLiteLedgerStore::fileName, error)) {
        return refuse({QT_TRANSLATE_NOOP("Harbory", "There is nothing to check yet: this archive "
                                                    "has no record of copied files. Sync first.")});
    }

    // Held until the marks are written: nothing else writes while the archive is read.
    std::optional<ArchiveLock> writer;
    bool writable = true;
    try {
        writer.emplace(ArchiveLock::acquire(archive, "Harbory"));
    } catch (const ArchiveBusyError& busy) {
        // A busy lock has to be told apart from the other failures below: it ends the check, while
        // they only rule out marking.
        return refuse(StatusLine::verbatim(busy.what()));
    } catch (const std::exception&) {
        // A folder that cannot be written can still be read and checked.
        writable = false;
    }

    std::vector<ArchivedFile> files;
    try {
        // The ledger is open just long enough to copy its file list into memory, not during the
        // long read of the archive.
        auto ledger = SQLiteLedgerStore::openIn(archive, true);
        files = ledger->archivedFiles();
        ledger->close();
    } catch (const std::exception& failure) {
        return refuse({QT_TRANSLATE_NOOP("Harbory", "Can't read the archive's records: %1"),
                       {std::string(failure.what())}});
    }

    ArchiveVerifier::Callbacks callbacks;
    callbacks.progress = [&shared](const VerifyProgress& progress) {
        const std::lock_guard lock(shared->mutex);
        shared->latest = progress;
        if (!shared->delivering) {
            shared->delivering = true;
            // Queued, so the call returns at once and applyProgress() does not run while this
            // thread holds the mutex it needs.
            QMetaObject::invokeMethod(
                shared->owner, [owner = shared->owner] { owner->applyProgress(); },
                Qt::QueuedConnection);
        }
    };
    callbacks.finding = [&outcome](const VerifyFinding& finding) {
        outcome.findings.push_back(finding);
    };
    outcome.summary = shared->verifier.run(archive, files, {.quick = false}, callbacks);

    // A cancelled check returns here even when it has already found damage; its findings are kept.
    if (outcome.summary.cancelled || outcome.summary.damagedAssets.empty()) {
        return outcome;
    }
    if (!writable) {
        // `refused` stays false, so the phase becomes finished, with the findings and this problem
        // side by side.
        outcome.problem = {QT_TRANSLATE_NOOP("Harbory",
                                             "The archive's folder can't be written, so Harbory "
                                             "can't mark them to copy again. Make the disk "
                                             "writable and check again.")};
        return outcome;
    }
    try {
        auto ledger = SQLiteLedgerStore::openIn(archive, false);
        const auto now =
            static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
        outcome.marked = markDamagedToCopyAgain(*ledger, outcome.summary.damagedAssets, now);
        ledger->close();
    } catch (const std::exception& failure) {
        outcome.problem = {
            QT_TRANSLATE_NOOP("Harbory", "Harbory couldn't mark them to copy again: %1"),
            {std::string(failure.what())}};
    }
    return outcome;
}

} // namespace harbory
