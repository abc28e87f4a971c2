/*
 * Prints a sync's progress from its events: Started stores the totals and the start time, and each
 * Advanced updates the counts, prints a failed or copied item at once, then shows a progress line
 * if enough time has passed. The elapsed time behind the time-left text is right only if Started
 * comes first. lineOpen_ records that the cursor still sits on a redrawn line, so item lines and
 * finish() break that line before going on.
 */
#include "cli/SyncProgressPrinter.h"

#include "core/ByteFormat.h"
#include "core/ETA.h"

#include <string>

namespace harbory::cli {
namespace {

constexpr std::chrono::milliseconds interactiveInterval{250};
constexpr std::chrono::seconds plainInterval{2};
constexpr double estimateAfterSeconds = 5;

} // namespace

std::string SyncProgressPrinter::remainingText(std::int64_t copiedBytes, std::int64_t totalBytes,
                                               double elapsedSeconds) {
    // The first two tests also keep the rate above zero and the remainder positive. With 100 MB of
    // 400 MB copied in 10 s, the rate is 10 MB/s and ETA::format receives 30 seconds.
    if (copiedBytes <= 0 || totalBytes <= copiedBytes || elapsedSeconds < estimateAfterSeconds) {
        return {};
    }
    const double rate = static_cast<double>(copiedBytes) / elapsedSeconds;
    return ETA::format(static_cast<double>(totalBytes - copiedBytes) / rate);
}

SyncProgressPrinter::SyncProgressPrinter(std::ostream& out, bool interactive, Verbosity verbosity)
    : out_(out), interactive_(interactive), verbosity_(verbosity) {}

void SyncProgressPrinter::onEvent(const ExportEvent& event) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (const auto* started = std::get_if<ExportEvents::Started>(&event)) {
        total_ = started->total;
        totalBytes_ = started->totalBytes;
        startedAt_ = now;
        if (verbosity_ == Verbosity::quiet) {
            return;
        }
        out_ << total_ << " to copy (" << ByteFormat::string(totalBytes_) << ")\n";
        out_.flush();
    } else if (const auto* advanced = std::get_if<ExportEvents::Advanced>(&event)) {
        synced_ = advanced->syncedCount;
        copiedBytes_ = advanced->copiedBytes;
        // Failures are handled before the quiet check below, so they are printed at every
        // verbosity.
        if (advanced->item && advanced->item->failed) {
            if (lineOpen_) {
                out_ << "\n";
                lineOpen_ = false;
            }
            out_ << "failed: " << advanced->item->filename << ": "
                 << advanced->item->errorDetail.value_or("") << "\n";
        } else if (advanced->item && verbosity_ == Verbosity::verbose) {
            if (lineOpen_) {
                out_ << "\n";
                lineOpen_ = false;
            }
            out_ << "copied: " << advanced->item->relativePath << "\n";
        }
        if (verbosity_ == Verbosity::quiet) {
            return;
        }
        const auto interval =
            interactive_
                ? std::chrono::duration_cast<std::chrono::milliseconds>(interactiveInterval)
                : std::chrono::duration_cast<std::chrono::milliseconds>(plainInterval);
        // The last item bypasses the interval; otherwise the line could stay short of the total
        // after the run ends.
        if (now - lastPrint_ >= interval || synced_ == total_) {
            printProgress(now);
        }
    }
}

// Called with mutex_ already held by onEvent. Locking it again here would be undefined, since
// std::mutex is not recursive.
void SyncProgressPrinter::printProgress(std::chrono::steady_clock::time_point now) {
    lastPrint_ = now;
    std::string line = std::to_string(synced_) + " / " + std::to_string(total_) + " · " +
                       ByteFormat::string(copiedBytes_) + " of " + ByteFormat::string(totalBytes_);
    const double elapsed = std::chrono::duration<double>(now - startedAt_).count();
    if (const std::string eta = remainingText(copiedBytes_, totalBytes_, elapsed); !eta.empty()) {
        line += " · " + eta;
    }
    if (interactive_) {
        // Clear to the end of the line so a shorter line leaves nothing of the previous one.
        out_ << "\r" << line << "\x1b[K";
        lineOpen_ = true;
    } else {
        out_ << line << "\n";
    }
    out_.flush();
}

void SyncProgressPrinter::finish() {
    std::lock_guard lock(mutex_);
    if (lineOpen_) {
        out_ << "\n";
        lineOpen_ = false;
    }
    out_.flush();
}

} // namespace harbory::cli
