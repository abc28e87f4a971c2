/*
 * Checks an archive's files against its ledger and reports what differs. runVerify validates the
 * paths, opens the ledger, hands the listed files to ArchiveVerifier and receives the results
 * through callbacks: VerifyPrinter shows them as they come, while findings and newly measured
 * files are collected for later. The findings file is written and the ledger changed only after
 * the check has ended, and the ledger is left alone if the check was stopped. Setup problems are
 * thrown as exceptions; a failed write after the check is printed to err and returned as a status.
 */
#include "cli/VerifyCommand.h"

#include "cli/HeadlessCommand.h"
#include "core/ArchiveLock.h"
#include "core/AtomicFile.h"
#include "core/ByteFormat.h"
#include "core/DestinationSafety.h"
#include "core/ETA.h"
#include "core/LedgerReport.h"
#include "core/SQLiteLedgerStore.h"
#include "engine/ArchiveVerifier.h"

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The reason a damaged asset is marked failed with; the next sync copies it again.

std::int64_t nowSeconds() {
    // Wall-clock time, unlike the steady Clock used for pacing: this value is handed on with the
    // damaged assets, and a steady reading has no meaning as a date.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Compares whole path components after resolving both paths, so /data/archive2/x is not inside
// /data/archive although the text begins the same. The path counts as inside when every component
// of the folder was matched, which includes the folder itself.
bool isInside(const fs::path& path, const fs::path& folder) {
    const fs::path a = DestinationSafety::resolvedPath(path);
    const fs::path b = DestinationSafety::resolvedPath(folder);
    auto [folderEnd, pathAt] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    // A trailing empty component ("dir/") matches anything.
    return folderEnd == b.end() || (std::next(folderEnd) == b.end() && folderEnd->empty());
}

// Both extensions give one JSON object per line, not an array; anything else gives CSV. The
// comparison is case-sensitive, so "out.JSON" is written as CSV.
bool wantsJsonLines(const fs::path& output) {
    const std::string extension = output.extension().string();
    return extension == ".jsonl" || extension == ".json";
}

std::string findingsText(const std::vector<VerifyFinding>& findings, bool jsonLines) {
    std::string text;
    if (!jsonLines) {
        text = "finding,path,asset,detail\n";
    }
    for (const VerifyFinding& finding : findings) {
        if (jsonLines) {
            // File names need not be valid UTF-8, and dump() throws on invalid bytes by default.
            // The replace handler substitutes them, so one odd name can't lose the whole report.
            text += nlohmann::json{{"finding", rawValue(finding.kind)},
                                   {"path", finding.relativePath},
                                   {"asset", finding.assetId},
                                   {"detail", finding.detail}}
                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                    "\n";
        } else {
            text += std::string(rawValue(finding.kind)) + "," +
                    LedgerReport::csvEscape(finding.relativePath) + "," +
                    LedgerReport::csvEscape(finding.assetId) + "," +
                    LedgerReport::csvEscape(finding.detail) + "\n";
        }
    }
    return text;
}

std::string plural(long long count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One progress line, redrawn in place on a terminal, every few seconds otherwise; findings are
// printed as their own lines above it.
class VerifyPrinter {
public:
    // showProgress silences only the progress line; findings are printed regardless. The clock for
    // the rate starts here, so construct the printer just before the run. There is no lock, so
    // calls must not overlap.
    VerifyPrinter(std::ostream& out, bool interactive, bool showProgress)
        : out_(out), interactive_(interactive), showProgress_(showProgress),
          startedAt_(Clock::now()) {}

    void progress(const VerifyProgress& progress) {
        if (!showProgress_) {
            return;
        }
        const auto now = Clock::now();
        const auto interval =
            interactive_ ? std::chrono::milliseconds(250) : std::chrono::milliseconds(2000);
        // Too early for another line, unless this is the final count, which is shown whatever the
        // interval.
        if (now - lastPrint_ < interval && progress.filesDone != progress.filesTotal) {
            return;
        }
        lastPrint_ = now;
        std::string line = std::to_string(progress.filesDone) + " / " +
                           std::to_string(progress.filesTotal) + " files";
        if (progress.bytesTotal > 0) {
            line += " · " + ByteFormat::string(progress.bytesDone) + " of " +
                    ByteFormat::string(progress.bytesTotal);
            const double elapsed = std::chrono::duration<double>(now - startedAt_).count();
            // These tests keep the division below valid and drop the estimate once nothing is
            // left. With 200 MB of 800 MB read in 20 s, the rate is 10 MB/s and the remaining 600
            // MB give 60 seconds.
            if (progress.bytesDone > 0 && progress.bytesTotal > progress.bytesDone && elapsed > 0) {
                const double rate = static_cast<double>(progress.bytesDone) / elapsed;
                const std::string eta = ETA::format(
                    static_cast<double>(progress.bytesTotal - progress.bytesDone) / rate);
                if (!eta.empty()) {
                    line += " · " + eta;
                }
            }
        }
        if (interactive_) {
            out_ << "\r" << line << "\x1b[K";
            lineOpen_ = true;
        } else {
            out_ << line << "\n";
        }
        out_.flush();
    }

    void finding(const VerifyFinding& finding) {
        // Leaves the redrawn progress line as it stands and starts a new one; the next progress
        // call draws below the finding.
        finish();
        out_ << rawValue(finding.kind) << ": " << finding.relativePath;
        if (!finding.detail.empty()) {
            out_ << " (" << finding.detail << ")";
        }
        out_ << "\n";
        out_.flush();
    }

    void finish() {
        if (lineOpen_) {
            out_ << "\n";
            lineOpen_ = false;
        }
    }

private:
    std::ostream& out_;
    const bool interactive_;
    const bool showProgress_;
    const Clock::time_point startedAt_;
    Clock::time_point lastPrint_{};
    bool lineOpen_ = false;
};

// An intact archive gets a sentence that says how deep the check went: quick vouches for presence
// and size alone, a full run also names the bytes read and any files it had no digest to compare
// with. Otherwise the counts are listed by kind, separated by commas.
std::string summaryLine(const VerifySummary& summary, bool quick) {
    if (summary.intact()) {
        std::string line = quick ? "All " + plural(summary.filesChecked, "file", "files") +
                                       " are there with their recorded sizes."
                                 : "All " + plural(summary.filesChecked, "file", "files") +
                                       " are intact (" + ByteFormat::string(summary.bytesRead) +
                                       " read).";
        if (!quick && summary.filesWithoutDigest > 0) {
            line += " " + plural(summary.filesWithoutDigest, "file has", "files have") +
                    " no recorded digest and " +
                    (summary.filesWithoutDigest == 1 ? "was" : "were") +
                    " checked by size and media only; verify --record-missing records them.";
        }
        return line;
    }
    std::string line = "Checked " + plural(summary.filesChecked, "file", "files") + ": ";
    bool first = true;
    for (const auto& [kind, count] : summary.counts) {
        line += (first ? "" : ", ") + std::to_string(count) + " " + std::string(rawValue(kind));
        first = false;
    }
    return line + ".";
}

} // namespace

// Returns ended for an intact archive, notIntact when it isn't, stopped after a cancel and failed
// when a result couldn't be written. An empty setStopAction is allowed and leaves the run without
// a stop handler.
int runVerify(const VerifyCommand& command, std::ostream& out, std::ostream& err, bool interactive,
              const StopActionSetter& setStopAction) {
    if (auto problem = DestinationSafety::destinationFolderProblem(command.destination)) {
        throw std::runtime_error("harbory-cli: " + *problem);
    }
    std::error_code error;
    const fs::path destination = fs::absolute(command.destination, error);
    // With the error_code overload a failed lookup reads as "not there" instead of throwing, so it
    // ends in the message below.
    if (!fs::exists(destination / SQLiteLedgerStore::fileName, error)) {
        throw std::runtime_error("harbory-cli: \"" + destination.string() +
                                 "\" holds no archive ledger");
    }
    // The findings file must never land in what is being checked (or replace the ledger).
    if (command.output && isInside(*command.output, destination)) {
        throw std::runtime_error("harbory-cli: the output \"" + command.output->string() +
                                 "\" is inside the archive; choose a file outside it");
    }

    // Either option changes the ledger, so the archive must be locked before the ledger is opened.
    // A plain check takes no lock. writer is declared before ledger and is therefore destroyed
    // after it, which keeps the lock until the ledger is gone.
    const bool writes = command.recordMissing || command.markDamaged;
    std::optional<ArchiveLock> writer;
    std::unique_ptr<SQLiteLedgerStore> ledger;
    try {
        if (writes) {
            writer.emplace(ArchiveLock::acquire(destination, "harbory-cli"));
        }
        ledger = SQLiteLedgerStore::openIn(destination, !writes);
    } catch (const ArchiveBusyError& busy) {
        throw std::runtime_error(busy.what());
    } catch (const std::exception& failure) {
        throw std::runtime_error(std::string("harbory-cli: can't open the archive's ledger: ") +
                                 failure.what());
    }
    const std::vector<ArchivedFile> files = ledger->archivedFiles();
    std::map<std::string, const ArchivedFile*> withoutDigest;
    for (const ArchivedFile& file : files) {
        // A file lacking either the digest or the size counts as unrecorded. The map points into
        // files, which must stay unchanged while the map is in use.
        if (!file.digest || !file.bytes) {
            withoutDigest.emplace(file.relativePath, &file);
        }
    }

    const bool quiet = command.verbosity == Verbosity::quiet;
    if (!quiet) {
        out << (command.quick ? "Checking " : "Reading ")
            << plural(static_cast<long long>(files.size()), "file", "files") << " in "
            << destination.string() << "\n";
        out.flush();
    }

    ArchiveVerifier verifier;
    VerifyPrinter printer(out, interactive, !quiet);
    std::vector<VerifyFinding> findings;
    std::vector<ArchivedFile> measured;
    ArchiveVerifier::Callbacks callbacks;
    callbacks.progress = [&](const VerifyProgress& progress) { printer.progress(progress); };
    callbacks.finding = [&](const VerifyFinding& finding) {
        printer.finding(finding);
        findings.push_back(finding);
    };
    if (command.recordMissing) {
        // Only files that passed the check and had an incomplete record are kept, so
        // --record-missing never replaces a complete one.
        callbacks.intact = [&](const ArchivedFile& file) {
            if (withoutDigest.contains(file.relativePath)) {
                measured.push_back(file);
            }
        };
    }
    if (setStopAction) {
        // The action refers to the local verifier, so it is removed as soon as the run returns.
        // Cancelling doesn't leave this function directly; it shows up as summary.cancelled below.
        setStopAction([&verifier, &err] {
            err << "\nStopping… (again to quit at once)\n";
            err.flush();
            verifier.cancel();
        });
    }
    const VerifySummary summary =
        verifier.run(destination, files, {.quick = command.quick}, callbacks);
    if (setStopAction) {
        setStopAction(nullptr);
    }
    printer.finish();

    // Comes before the cancelled test, so a stopped run still saves the findings it had made. If
    // this write fails, the function returns before anything is recorded or marked.
    if (command.output) {
        try {
            AtomicFile::write(*command.output,
                              findingsText(findings, wantsJsonLines(*command.output)));
        } catch (const std::exception& failure) {
            err << "harbory-cli: couldn't write \"" << command.output->string()
                << "\": " << failure.what() << "\n";
            return ExitStatus::failed;
        }
    }
    if (summary.cancelled) {
        err << "Stopped after " << plural(summary.filesChecked, "file", "files")
            << "; nothing was recorded.\n";
        return ExitStatus::stopped;
    }

    out << summaryLine(summary, command.quick) << "\n";
    // Damage elsewhere in the archive doesn't prevent recording, because measured holds intact
    // files alone.
    if (command.recordMissing) {
        try {
            ledger->recordDigests(measured);
        } catch (const std::exception& failure) {
            err << "harbory-cli: couldn't record the digests: " << failure.what() << "\n";
            return ExitStatus::failed;
        }
        out << "Recorded the digest of "
            << plural(static_cast<long long>(measured.size()), "file", "files")
            << " that had none, trusting them as they are now.\n";
    }
    // Counts assets rather than findings. Without --mark-damaged the ledger is left as it is and
    // the user is told how to repair the items.
    const auto damaged = static_cast<long long>(summary.damagedAssets.size());
    if (damaged > 0 && command.markDamaged) {
        long long marked = 0;
        try {
            // The message uses the returned count, which may differ from the number of damaged
            // assets passed in.
            marked = markDamagedToCopyAgain(*ledger, summary.damagedAssets,
                                            static_cast<double>(nowSeconds()));
        } catch (const std::exception& failure) {
            err << "harbory-cli: couldn't mark the damaged items: " << failure.what() << "\n";
            return ExitStatus::failed;
        }
        out << "Marked " << plural(marked, "item", "items") << " to copy again. Sync to copy "
            << (marked == 1 ? "it" : "them") << " again from your library.\n";
    } else if (damaged > 0) {
        out << plural(damaged, "item in the archive is", "items in the archive are")
            << " damaged. Run verify with --mark-damaged, then sync, to copy "
            << (damaged == 1 ? "it" : "them") << " again from your library.\n";
    }
    ledger->close();
    // Judged by what the check found, so the status stays notIntact even when the damaged items
    // have just been marked: they are still damaged until the next sync.
    return summary.intact() ? ExitStatus::ended : ExitStatus::notIntact;
}

} // namespace harbory::cli
