// "Check archive…" from the controller's side: reads every file of the archive against its
// ledger with ArchiveVerifier on a thread of its own, publishes the progress, keeps the findings,
// and marks the damaged assets failed so the next sync copies them again.
//
// The check holds the archive's writer lock for its whole length (it writes when it finds
// damage, and a sync writing meanwhile would look like damage); another writer holding it makes
// the check refuse with the lock's own sentence. An archive whose folder cannot be written is
// still checked, but nothing can be marked.
//
// Main thread: every function and signal. The work runs on the check's own thread; its progress
// reaches the main thread coalesced, so a fast check never floods the event loop.
#pragma once

#include "app/StatusLine.h"
#include "engine/ArchiveVerifier.h"

#include <QObject>
#include <QThreadPool>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace harbory {

struct ArchiveCheckState {
    enum class Phase {
        // Nothing checked since the results were put away.
        idle,
        running,
        // The check ran to its end or was stopped (summary.cancelled).
        finished,
        // The check could not start; `problem` says why.
        refused,
    };
    Phase phase = Phase::idle;
    VerifyProgress progress;
    VerifySummary summary;
    // In the order found: the recorded files' findings, then the unknown files.
    std::vector<VerifyFinding> findings;
    // Damaged assets marked failed in the ledger to be copied again.
    long long markedAssets = 0;
    // Why the check could not start, or why the damaged assets could not be marked.
    StatusLine problem;
};

class ArchiveCheck : public QObject {
    Q_OBJECT

public:
    explicit ArchiveCheck(QObject* parent = nullptr);
    // Stops a check in progress and waits for it.
    ~ArchiveCheck() override;
    ArchiveCheck(const ArchiveCheck&) = delete;
    ArchiveCheck& operator=(const ArchiveCheck&) = delete;

    // Starts checking the archive at `archive`; does nothing while a check runs.
    void start(const std::filesystem::path& archive);
    // Asks the running check to stop; its results so far are kept, nothing is marked.
    void cancel();
    // Puts finished results away (back to idle); does nothing while a check runs.
    void dismiss();

    bool isRunning() const { return state_.phase == ArchiveCheckState::Phase::running; }
    const ArchiveCheckState& state() const { return state_; }

signals:
    void changed();
    // Damaged assets were marked in the ledger: what the screens read from it is stale.
    void ledgerChanged();

private:
    struct Shared;
    struct Outcome;
    static Outcome runCheck(const std::filesystem::path& archive,
                            const std::shared_ptr<Shared>& shared);
    void applyProgress();
    void applyOutcome(Outcome outcome);

    ArchiveCheckState state_;
    std::shared_ptr<Shared> shared_;
    QThreadPool pool_;
};

} // namespace harbory
