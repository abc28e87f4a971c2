// Turns a run's events into what a person at a terminal reads: one progress line (count, bytes,
// time left) redrawn at most a few times a second, or plain lines at a slower pace when the
// output is not a terminal, plus one line per failed asset. Quiet prints the failures alone;
// verbose adds one line per copied asset.
//
// Thread safety: onEvent may be called from any thread; calls are serialized internally.
#pragma once

#include "cli/CommandLine.h"
#include "engine/ExportEvent.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

namespace harbory::cli {

class SyncProgressPrinter {
public:
    SyncProgressPrinter(std::ostream& out, bool interactive,
                        Verbosity verbosity = Verbosity::normal);

    // The time-left part of a progress line: empty until the run has copied for a few seconds,
    // since the first files' rate is mostly the run's start (listing, the first flush) and
    // would promise minutes for a run about to end.
    static std::string remainingText(std::int64_t copiedBytes, std::int64_t totalBytes,
                                     double elapsedSeconds);

    void onEvent(const ExportEvent& event);
    // Ends a redrawn line so that what follows starts on a fresh line.
    void finish();

private:
    void printProgress(std::chrono::steady_clock::time_point now);

    std::mutex mutex_;
    std::ostream& out_;
    const bool interactive_;
    const Verbosity verbosity_;
    long long total_ = 0;
    std::int64_t totalBytes_ = 0;
    long long synced_ = 0;
    std::int64_t copiedBytes_ = 0;
    std::chrono::steady_clock::time_point startedAt_{};
    std::chrono::steady_clock::time_point lastPrint_{};
    bool lineOpen_ = false;
};

} // namespace harbory::cli
