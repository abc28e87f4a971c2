#include "cli/HeadlessCommand.h"

#include "cli/CommandLine.h"
#include "cli/DiskWatcher.h"
#include "cli/EventJson.h"
#include "cli/SyncProgressPrinter.h"
#include "cli/UnattendedRun.h"
#include "cli/VerifyCommand.h"
#include "core/ArchiveLock.h"
#include "core/ByteFormat.h"
#include "core/DestinationSafety.h"
#include "core/DiskSpace.h"
#include "core/FolderBookmark.h"
#include "core/PlatformError.h"
#include "core/PreflightVariant.h"
#include "core/SQLiteLedgerStore.h"
#include "core/SettingsStore.h"
#include "core/SpaceVerdict.h"
#include "engine/AlbumMap.h"
#include "engine/ExportEngine.h"
#include "engine/LibraryScan.h"
#include "engine/RemainingWork.h"
#include "engine/SyncMessages.h"
#include "engine/photos/LibraryLocation.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;

// A failure the command reports as one line before exiting with status 1.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

ResourcePolicy effectivePolicy(const std::optional<ResourcePolicy>& given) {
    if (given) {
        return *given;
    }
    // The desktop application's choice when it has saved one; load() answers defaults otherwise.
    // The file found is the file read: the shared store keeps the folder of its first use.
    std::error_code error;
    if (const fs::path url = SettingsStore::defaultURL(); fs::exists(url, error)) {
        return SettingsStore(url).load().resourcePolicy;
    }
    return defaultResourcePolicy;
}

fs::path checkedDestination(const fs::path& destination) {
    if (auto problem = DestinationSafety::destinationFolderProblem(destination)) {
        throw CommandError("harbory-cli: " + *problem);
    }
    std::error_code error;
    return fs::absolute(destination, error);
}

// A destination that is the library folder, lies inside it or holds it is refused before
// anything is read or written.
void refuseOverlap(const fs::path& destination, const std::string& library) {
    if (auto problem = DestinationSafety::libraryLocationOverlap(destination, library)) {
        throw CommandError("harbory-cli: " + *problem);
    }
}

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<PhotoLibrary> checkedLibrary(const std::string& location) {
    std::error_code error;
    if (!fs::exists(location, error)) {
        throw CommandError("harbory-cli: the library \"" + location + "\" does not exist");
    }
    try {
        // One run lists the library once; what changes meanwhile is the next run's.
        return openPhotoLibrary(location, FolderChanges::listedOnce);
    } catch (const std::exception& failure) {
        throw CommandError(std::string("harbory-cli: ") + failure.what());
    }
}

// Owns SIGINT and SIGTERM for the whole command: they are blocked in every thread (so no library
// or engine thread is killed by them) and one thread waits for them. Until a stop action is set
// a signal ends the command at once, as usual; during a sync the first signal stops the run as
// the Cancel button does, and a second one quits at once.
class SignalWatcher {
public:
    SignalWatcher() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        waiter_ = std::thread([this] { waitForSignals(); });
    }
    ~SignalWatcher() {
        done_ = true;
        // Woken now rather than at its next look at done_, which every command's end waited for.
        pthread_kill(waiter_.native_handle(), SIGINT);
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    void setStopAction(std::function<void()> action) {
        std::lock_guard lock(mutex_);
        stop_ = std::move(action);
    }

private:
    void waitForSignals() {
        const timespec poll{0, 100'000'000};
        while (!done_) {
            const int number = sigtimedwait(&signals_, nullptr, &poll);
            if (number < 0 || done_) {
                continue;
            }
            std::function<void()> stop;
            {
                std::lock_guard lock(mutex_);
                stop = std::exchange(stop_, nullptr);
            }
            if (!stop) {
                std::_Exit(stopped_ ? ExitStatus::stopped : 128 + number);
            }
            stopped_ = true;
            stop();
        }
    }

    sigset_t signals_{};
    sigset_t previous_{};
    std::atomic<bool> done_{false};
    bool stopped_ = false; // only the waiting thread touches it
    std::mutex mutex_;
    std::function<void()> stop_; // guarded by mutex_
    std::thread waiter_;
};

// The library and destination the desktop application saved, for a sync given neither (a
// scheduled run does exactly what the user set up there). Refuses when either is missing rather
// than guessing one.
SyncCommand withSavedLocations(SyncCommand command) {
    // Stays empty when there is no settings file or no support folder, which ends in the same
    // refusal as settings without bookmarks. Other errors from loading go on to the caller.
    std::optional<AppSettings> settings;
    try {
        const fs::path url = SettingsStore::defaultURL();
        std::error_code error;
        if (fs::exists(url, error)) {
            settings = SettingsStore(url).load();
        }
    } catch (const PlatformError&) {
        // No support folder: nothing can have been saved.
    }
    const auto resolved = [](const std::optional<std::vector<std::uint8_t>>& bookmark) {
        return bookmark ? FolderBookmark::resolve(*bookmark) : std::nullopt;
    };
    const auto library = settings ? resolved(settings->libraryBookmark) : std::nullopt;
    const auto destination = settings ? resolved(settings->destinationBookmark) : std::nullopt;
    if (!library || !destination) {
        // Completes the phrase "no ... saved yet": with only the destination missing, the message
        // reads "no destination is saved yet".
        const std::string missing = !library && !destination ? "library and destination are"
                                    : !library               ? "library is"
                                                             : "destination is";
        throw CommandError("harbory-cli sync: no " + missing +
                           " saved yet. Choose them once in Harbory, or give --library and "
                           "--destination.");
    }
    command.library = library->string();
    command.destination = *destination;
    return command;
}

// How many unreadable files and folders a terminal lists by name; the sentence counts all.
constexpr std::size_t unreadableListed = 20;

void printUnreadable(const std::vector<UnreadableItem>& items, std::ostream& out) {
    for (const std::string& line : unreadableLines(items, unreadableListed)) {
        out << "  " << line << "\n";
    }
}

// A path as a POSIX shell reads it back: as it is when it holds only characters no shell treats
// specially, otherwise in single quotes.
std::string shellWord(const std::string& text) {
    const bool plain = !text.empty() &&
                       text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_/.,:@%+-") == std::string::npos;
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The end line's notes count damaged originals and guessed dates; the report names them.
void printWhereTheyAreListed(const ExportEvents::Finished& finished, const fs::path& destination,
                             std::ostream& out) {
    if (finished.damaged == 0 && finished.datedByFileTime == 0) {
        return;
    }
    out << "Which ones: harbory-cli report --destination " << shellWord(destination.string())
        << " --output report.csv --with-date-source\n";
}

// `outcome`, when given, receives how the run ended (for an unattended run's record).
int runSync(SyncCommand command, std::ostream& out, std::ostream& err,
            const HeadlessOptions& options, SignalWatcher* signals, UnattendedOutcome* outcome) {
    const bool saved = command.usesSavedLocations();
    if (saved) {
        command = withSavedLocations(std::move(command));
    }
    const bool quiet = command.verbosity == Verbosity::quiet;
    const bool verbose = command.verbosity == Verbosity::verbose;
    if (saved && verbose) {
        out << "Using the library and destination saved by Harbory: " << command.library << " → "
            << command.destination.string() << "\n";
    }
    const fs::path destination = checkedDestination(command.destination);
    refuseOverlap(destination, command.library);
    // Refused at once rather than after the library's estimate; the engine takes the lock
    // itself for the run.
    if (const auto holder = ArchiveLock::holderOf(destination)) {
        throw CommandError(ArchiveLock::busySentence(*holder, ArchiveLock::hostName()));
    }
    // What the archive already holds is read while the library loads: one is mostly status
    // calls in the archive, the other mostly parsing, and neither needs the other. A library
    // that cannot be opened still waits for the read to end before its error is told.
    auto doneOnDisk =
        std::async(std::launch::async, [destination] { return loadDoneOnDiskIDs(destination); });
    auto library = checkedLibrary(command.library);
    // A folder library lists its files on its first fetch: asked for here, that listing too is
    // made while the archive is read. A catalog was read whole as it opened.
    if (!isCatalogLocation(command.library)) {
        static_cast<void>(library->fetchAssets(AssetSortOrder::creationDateAscending));
    }
    const ResourcePolicy policy = effectivePolicy(command.policy);

    std::ofstream events;
    if (command.eventsFile) {
        events.open(*command.eventsFile, std::ios::binary | std::ios::trunc);
        if (!events) {
            throw CommandError("harbory-cli: cannot write the events file \"" +
                               command.eventsFile->string() + "\"");
        }
    }

    if (!quiet) {
        out << "Syncing " << library->displayName() << " into " << destination.string() << " ("
            << rawValue(policy) << ")\n";
        out.flush();
    }
    auto doneIDs = doneOnDisk.get();
    const RemainingWork remaining =
        estimateRemaining(*library, policy, doneIDs, ArchivedSizes(destination));

    ExportEngine engine;
    AlbumMap albums = buildAlbumMap(*library, doneIDs);
    engine.prepareRun(library, policy, std::move(albums), std::move(doneIDs));
    constexpr long long generation = 1;

    SyncProgressPrinter printer(out, options.interactive, command.verbosity);
    std::mutex eventsMutex;
    std::optional<ExportEvent> last;
    auto emit = [&](const ExportEvent& event) {
        {
            std::lock_guard lock(eventsMutex);
            if (events.is_open()) {
                events << eventJsonLine(event) << '\n';
            }
            if (!std::holds_alternative<ExportEvents::AssetProgress>(event)) {
                last = event;
            }
        }
        printer.onEvent(event);
    };

    if (signals != nullptr) {
        signals->setStopAction([&engine, &err] {
            err << "\nStopping after the files in progress… (again to quit at once)\n";
            err.flush();
            engine.stop(generation);
        });
    }
    engine.run(generation, destination, remaining.count, remaining.bytes, emit);
    if (signals != nullptr) {
        // The engine goes away with this function; a late signal just ends the command.
        signals->setStopAction(nullptr);
    }
    printer.finish();
    events.close();

    UnattendedOutcome ignored;
    UnattendedOutcome& result = outcome != nullptr ? *outcome : ignored;
    if (const auto* failed = last ? std::get_if<ExportEvents::FailedToStart>(&*last) : nullptr) {
        result.message = failedToStartMessage(*failed);
        err << result.message << "\n";
        return ExitStatus::failed;
    }
    const auto* finished = last ? std::get_if<ExportEvents::Finished>(&*last) : nullptr;
    if (finished == nullptr) {
        result.message = failedToStartMessage("the run ended without a result");
        err << result.message << "\n";
        return ExitStatus::failed;
    }
    result.newCount = finished->downloaded;
    result.failed = finished->failed;
    if (auto message = finishedRunMessage(*finished, DiskSpace::displayName(destination))) {
        err << *message << "\n";
        result.message = *message;
        result.status = finished->interruption ? UnattendedOutcome::Status::interrupted
                                               : UnattendedOutcome::Status::stopped;
        return finished->interruption ? ExitStatus::interrupted : ExitStatus::stopped;
    }
    result.status = UnattendedOutcome::Status::ended;
    // Quiet still tells what was not archived: a scheduled run's log is where it is seen.
    if (quiet && finished->failed == 0 && finished->unreadable.empty() &&
        finished->sidecarFailures == 0) {
        return ExitStatus::ended;
    }
    out << "Sync complete: " << finished->downloaded << " downloaded, "
        << ByteFormat::string(finished->onDiskBytes) << " on disk, " << finished->failed
        << " failed.\n";
    // The notes start with the unreadable parts' sentence when there are any; their list
    // follows it, before the notes on what was archived.
    const std::vector<std::string> notes = completedRunNotes(*finished);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        out << notes[i] << "\n";
        if (i == 0 && !finished->unreadable.empty()) {
            printUnreadable(finished->unreadable, out);
        }
    }
    printWhereTheyAreListed(*finished, destination, out);
    return ExitStatus::ended;
}

// A run for the timer or the disk watcher: the same sync, with its outcome recorded and
// announced whether it ran or was refused before starting.
int runUnattendedSync(const SyncCommand& command, std::ostream& out, std::ostream& err,
                      const HeadlessOptions& options, SignalWatcher* signals) {
    // Starts out as failed, so after an exception from runSync only the message has to be added; a
    // run that gets far enough overwrites the status.
    UnattendedOutcome outcome;
    outcome.status = UnattendedOutcome::Status::failedToStart;
    int status = ExitStatus::failed;
    try {
        status = runSync(command, out, err, options, signals, &outcome);
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        // The sentence without the program's name, as the desktop application shows it.
        std::string message = error.what();
        // Cuts through the first ": " after the program's name: "harbory-cli sync: no library is
        // saved yet" becomes "no library is saved yet". A message that does not begin with the
        // name stays whole.
        if (message.starts_with("harbory-cli")) {
            if (const auto colon = message.find(": "); colon != std::string::npos) {
                message.erase(0, colon + 2);
            }
        }
        outcome.message = message;
    }
    // Reached after a normal return and after a caught exception alike. A second signal during the
    // sync ends the process inside runSync, and then no outcome is recorded here.
    outcome.finishedAt = nowSeconds();
    recordUnattendedOutcome(outcome);
    return status;
}

struct LedgerSummary {
    std::optional<std::int64_t> completedTotal;
    std::optional<double> lastSyncedAt;
};

LedgerSummary readLedgerSummary(const fs::path& destination) {
    LedgerSummary summary;
    std::error_code error;
    if (!fs::exists(destination / SQLiteLedgerStore::fileName, error)) {
        return summary;
    }
    try {
        auto ledger = SQLiteLedgerStore::openIn(destination, true);
        summary.completedTotal = ledger->metaInt("completed_total");
        if (auto last = ledger->metaInt("last_synced_at")) {
            summary.lastSyncedAt = static_cast<double>(*last);
        }
        ledger->close();
    } catch (const std::exception&) {
        // An unreadable ledger gives the same preflight as no ledger.
    }
    return summary;
}

// Gives the local month and day without the year: 86400 seconds reads as "Jan 2" in UTC. tm_mon
// counts from 0, so it indexes the table directly. With no time, or one that localtime_r can't
// convert, the wording falls back to "the last sync".
std::string lastSyncedText(const std::optional<double>& lastSynced) {
    if (!lastSynced) {
        return "the last sync";
    }
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto seconds = static_cast<time_t>(*lastSynced);
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return "the last sync";
    }
    return std::string(months[local.tm_mon]) + " " + std::to_string(local.tm_mday);
}

// Digits grouped by thousands with ",", as the ready screen shows counts in English.
std::string grouped(std::int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    // A comma goes in when the number of digits still to come is a multiple of three: 1234567 has
    // seven digits, so commas precede index 1 (six left) and index 4 (three left), giving
    // 1,234,567. The i > 0 test keeps 123456 from starting with one.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
    return text;
}

// The three tests leave the first run for the final return. That sentence promises room, so the
// function must be called only when the verdict fits, as printPreflightVerdict does.
std::string preflightSentence(const PreflightVariant& variant, const SpaceVerdict& verdict,
                              bool someUnreadable) {
    if (const auto* resume = variant.get<PreflightVariant::Resume>()) {
        return "Picking up where you left off — " + grouped(resume->onDisk) + " already on disk, " +
               grouped(resume->leftToSync) + " to go. Nothing re-downloads.";
    }
    if (const auto* incremental = variant.get<PreflightVariant::Incremental>()) {
        return "Up to date — just " + grouped(incremental->newCount) +
               " new photos and videos taken since " + lastSyncedText(incremental->lastSynced) +
               ".";
    }
    if (variant.is<PreflightVariant::UpToDate>()) {
        // Never said while part of the library could not even be looked at.
        return someUnreadable ? "Everything that can be read is synced." : "Everything is synced.";
    }
    return "Fits with room to spare — " + ByteFormat::string(verdict.neededBytes) + " needed, " +
           ByteFormat::string(verdict.remainingBytes) + " will remain free";
}

// Names the variant in one word, followed by ungrouped key=value numbers: 1200 on disk with 34 to
// go begins "resume onDisk=1200 leftToSync=34", where preflightSentence writes 1,200.
std::string variantLine(const PreflightVariant& variant) {
    if (const auto* resume = variant.get<PreflightVariant::Resume>()) {
        return "resume onDisk=" + std::to_string(resume->onDisk) +
               " leftToSync=" + std::to_string(resume->leftToSync) +
               " neededBytes=" + std::to_string(resume->neededBytes);
    }
    if (const auto* incremental = variant.get<PreflightVariant::Incremental>()) {
        return "incremental newCount=" + std::to_string(incremental->newCount) +
               " neededBytes=" + std::to_string(incremental->neededBytes);
    }
    if (variant.is<PreflightVariant::UpToDate>()) {
        return "upToDate";
    }
    return "firstRun";
}

void printPreflightVerdict(const fs::path& destination, const PreflightVariant& variant,
                           std::int64_t needed, bool someUnreadable, std::ostream& out) {
    // Free space that can't be read is treated as unknown, not as zero: no verdict is printed,
    // only the advice to reconnect the disk.
    const auto free = DiskSpace::freeBytes(destination);
    if (!free) {
        out << "free: unknown\n";
        out << "Can't reach " << DiskSpace::displayName(destination)
            << " — reconnect the disk or choose another.\n";
        return;
    }
    out << "free: " << *free << " bytes (" << ByteFormat::string(*free) << ")\n";
    const SpaceVerdict verdict = SpaceVerdict::evaluate(needed, *free);
    if (verdict.fits) {
        out << "verdict: fits, " << verdict.remainingBytes << " bytes remain free\n";
        out << preflightSentence(variant, verdict, someUnreadable) << "\n";
    } else {
        out << "verdict: does not fit, " << verdict.shortfallBytes << " bytes short\n";
        out << "Not enough space on " << DiskSpace::displayName(destination) << ": "
            << ByteFormat::string(verdict.shortfallBytes) << " more needed.\n";
    }
}

int runPreflight(const PreflightCommand& command, std::ostream& out) {
    const fs::path destination = checkedDestination(command.destination);
    refuseOverlap(destination, command.library);
    auto library = checkedLibrary(command.library);
    const ResourcePolicy policy = effectivePolicy(command.policy);

    const auto doneIDs = loadDoneOnDiskIDs(destination);
    const ScanResult scan = fullScan(*library, policy, doneIDs, ArchivedSizes(destination),
                                     std::chrono::system_clock::now(), {});
    const LedgerSummary summary = readLedgerSummary(destination);
    const PreflightVariant variant =
        PreflightVariant::decide(scan.stats.totalAssets, scan.remainingCount, scan.remainingBytes,
                                 summary.completedTotal, summary.lastSyncedAt);
    const std::int64_t needed =
        variant.is<PreflightVariant::FirstRun>() ? scan.stats.totalBytes : variant.neededBytes();

    const LibraryStats& stats = scan.stats;
    out << variantLine(variant) << "\n";
    out << "library: " << stats.totalAssets << " assets (" << stats.photoCount << " photos, "
        << stats.videoCount << " videos), " << stats.totalBytes << " bytes ("
        << ByteFormat::string(stats.totalBytes) << "), " << stats.yearCount() << " years, "
        << stats.monthCount() << " months, " << stats.albumCount << " albums\n";
    out << "needed: " << needed << " bytes (" << ByteFormat::string(needed) << ")\n";
    printPreflightVerdict(destination, variant, needed, !scan.unreadable.empty(), out);
    if (auto unreadable = unreadableBeforeRun(scan.unreadable)) {
        out << *unreadable << "\n";
        printUnreadable(scan.unreadable, out);
    }
    return ExitStatus::ended;
}

int runReport(const ReportCommand& command, std::ostream& out) {
    const fs::path destination = checkedDestination(command.destination);
    std::error_code error;
    // Checked before opening, so a folder that is no archive gets its own sentence instead of the
    // general one for a report that couldn't be written.
    if (!fs::exists(destination / SQLiteLedgerStore::fileName, error)) {
        throw CommandError("harbory-cli: \"" + destination.string() + "\" holds no archive ledger");
    }
    try {
        auto ledger = SQLiteLedgerStore::openIn(destination, true);
        ledger->exportCSV(command.output, command.withDateSource ? LedgerReport::Columns::withFacts
                                                                 : LedgerReport::Columns::standard);
        ledger->close();
    } catch (const std::exception& failure) {
        throw CommandError(std::string("harbory-cli: couldn't write the report: ") +
                           failure.what());
    }
    if (command.verbosity != Verbosity::quiet) {
        out << "Report saved to " << command.output.string() << "\n";
    }
    return ExitStatus::ended;
}

int runReset(const ResetCommand& command, std::ostream& out) {
    const fs::path destination = checkedDestination(command.destination);
    std::optional<ArchiveLock> writer;
    try {
        writer.emplace(ArchiveLock::acquire(destination, "harbory-cli"));
    } catch (const ArchiveBusyError& busy) {
        throw CommandError(busy.what());
    } catch (const std::exception& failure) {
        throw CommandError(std::string("harbory-cli: couldn't reset: ") + failure.what());
    }
    // Only the ledger and its write-ahead files go; the archive's photos stay.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ignored;
        fs::remove(destination / (std::string(SQLiteLedgerStore::fileName) + suffix), ignored);
    }
    if (command.verbosity != Verbosity::quiet) {
        out << "Progress reset — next sync starts from scratch.\n";
    }
    return ExitStatus::ended;
}

} // namespace

int runHeadlessCommand(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err, const HeadlessOptions& options) {
    // Filled before parsing, so the signals are blocked before a command starts threads. Declared
    // outside the try block, it also outlives the run functions, which hold a pointer or reference
    // to it.
    std::optional<SignalWatcher> signals;
    if (options.handleSignals) {
        signals.emplace();
    }
    try {
        const Command command = parseCommandLine(arguments);
        if (const auto* help = std::get_if<HelpCommand>(&command)) {
            out << help->text;
            return ExitStatus::ended;
        }
        if (std::holds_alternative<VersionCommand>(command)) {
            out << versionText();
            return ExitStatus::ended;
        }
        if (const auto* sync = std::get_if<SyncCommand>(&command)) {
            if (sync->unattended) {
                return runUnattendedSync(*sync, out, err, options, signals ? &*signals : nullptr);
            }
            return runSync(*sync, out, err, options, signals ? &*signals : nullptr, nullptr);
        }
        if (const auto* watch = std::get_if<WatchCommand>(&command)) {
            // Stays empty when signals are not handled; runWatch tests for that before each call.
            StopActionSetter setStop;
            if (signals) {
                setStop = [&signals](std::function<void()> action) {
                    signals->setStopAction(std::move(action));
                };
            }
            return runWatch(*watch, out, setStop);
        }
        if (const auto* preflight = std::get_if<PreflightCommand>(&command)) {
            return runPreflight(*preflight, out);
        }
        if (const auto* report = std::get_if<ReportCommand>(&command)) {
            return runReport(*report, out);
        }
        if (const auto* verify = std::get_if<VerifyCommand>(&command)) {
            StopActionSetter setStop;
            if (signals) {
                setStop = [&signals](std::function<void()> action) {
                    signals->setStopAction(std::move(action));
                };
            }
            return runVerify(*verify, out, err, options.interactive, setStop);
        }
        // Only reset is left here. A new command type without a branch above would make std::get
        // throw, which the last handler reports as a failure.
        return runReset(std::get<ResetCommand>(command), out);
    } catch (const UsageError& error) {
        // UsageError is caught first because it is a std::exception too; only a usage mistake adds
        // the usage text, though both kinds end with the same status.
        err << error.what() << "\n" << usageText();
    } catch (const std::exception& error) {
        err << error.what() << "\n";
    }
    return ExitStatus::failed;
}

} // namespace harbory::cli
