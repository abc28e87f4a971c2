// The headless command's arguments: which sub-command to run and with what. Parsing is a pure
// function of the argument list so that every usage error is testable without running anything.
// Safe on any thread.
#pragma once

#include "core/ResourcePolicy.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace harbory::cli {

// How much a command prints besides its result and its errors.
enum class Verbosity {
    // No progress, no headings, no closing summary: only results, failures and errors.
    quiet,
    normal,
    // Also one line per copied asset and where the locations came from.
    verbose,
};

struct SyncCommand {
    // Both empty when neither --library nor --destination was given: the run then uses the
    // library and destination the desktop application saved.
    std::string library;
    std::filesystem::path destination;
    // Absent: the desktop settings' policy, else `both`.
    std::optional<ResourcePolicy> policy;
    std::optional<std::filesystem::path> eventsFile;
    Verbosity verbosity = Verbosity::normal;
    // Nobody is watching (the daily timer, the disk watcher): the outcome is recorded for the
    // desktop application and announced by a desktop notification when it failed, or when the
    // user asked to hear about successes too.
    bool unattended = false;

    bool usesSavedLocations() const { return library.empty() && destination.empty(); }
};

struct PreflightCommand {
    std::string library;
    std::filesystem::path destination;
    std::optional<ResourcePolicy> policy;
    Verbosity verbosity = Verbosity::normal;
};

struct ReportCommand {
    std::filesystem::path destination;
    std::filesystem::path output;
    // Appends each asset's warning and date source after the standard columns.
    bool withDateSource = false;
    Verbosity verbosity = Verbosity::normal;
};

struct ResetCommand {
    std::filesystem::path destination;
    Verbosity verbosity = Verbosity::normal;
};

struct VerifyCommand {
    std::filesystem::path destination;
    // Presence and recorded size only; nothing is read.
    bool quick = false;
    // The findings as CSV, or as JSON lines when the name ends in ".jsonl" or ".json".
    std::optional<std::filesystem::path> output;
    // Store the digests of files the ledger has none for, trusting them as they are now.
    bool recordMissing = false;
    // Mark the assets of damaged files as failed so that the next sync copies them again.
    bool markDamaged = false;
    Verbosity verbosity = Verbosity::normal;
};

// Waits for the backup disk saved by the desktop application and runs an unattended sync each
// time its file system is mounted, while "sync when the backup disk is connected" is on.
struct WatchCommand {
    Verbosity verbosity = Verbosity::normal;
};

// --help (or `help`) for the program or one of its commands: the text to print.
struct HelpCommand {
    std::string text;
};

// --version anywhere: print the program's name and version.
struct VersionCommand {};

using Command = std::variant<SyncCommand, PreflightCommand, ReportCommand, ResetCommand,
                             VerifyCommand, WatchCommand, HelpCommand, VersionCommand>;

// A usage mistake; what() is one line meant for the terminal.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError for an unknown sub-command or
// option, a missing or repeated option, an option without its value, an unknown policy,
// --quiet with --verbose, sync with only one of --library and --destination, or verify's
// --quick with --record-missing (recording needs every file read).
Command parseCommandLine(const std::vector<std::string>& arguments);

// The program's version, as the build names it.
std::string versionText();

// The usage text printed for --help and after a usage error.
std::string usageText();

} // namespace harbory::cli
