/*
 * Turns the words after the program name into one Command value, or throws UsageError with the
 * text to show. CLI11 splits the line and writes the help, while the checks and most error
 * messages are made here. A Parser registers the commands and their options in its constructor,
 * parse runs CLI11 over the line and finds the command it matched, and build reads that command's
 * Parsed entry into the matching struct. CLI11 writes option values straight into those entries,
 * so they must stay at one address from registration until build has read them.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <map>

namespace harbory::cli {
namespace {

// Used for the help, the error prefixes and the version line. usageText and the last check in
// build spell the name out, so a rename has to touch those too.
constexpr const char* program = "harbory-cli";

constexpr const char* locationHelp =
    "LOCATION is a photo folder, or a catalog file ending in .json.";

constexpr const char* programDescription =
    "Copies a photo library into a date-organized archive, verifying every file and recording "
    "it in the archive's ledger; checks and reports on such an archive.";

// What each command's exit status means, named in its help.
constexpr const char* syncStatuses =
    "Exit status: 0 the run ended (failed assets included), 1 bad usage or failed to start "
    "(nothing saved, library or destination unreachable, another sync writing), 2 interrupted "
    "(disk full, destination gone or refusing writes, or the ledger could not record a copied "
    "asset), 3 stopped (Ctrl-C or SIGTERM).";
constexpr const char* readerStatuses = "Exit status: 0 done, 1 bad usage or failed.";
constexpr const char* verifyStatuses =
    "Exit status: 0 the archive is intact, 1 bad usage or failed to start, 3 stopped, "
    "4 damaged, missing or unknown files were found.";
// Written by hand next to the per-command texts above; a changed status has to be changed in both
// places.
constexpr const char* allStatuses =
    "Exit status: 0 the run ended (failed assets included; verify: the archive is intact), "
    "1 bad usage or failed to start, 2 interrupted (disk full or destination unavailable), "
    "3 stopped, 4 verify found damaged, missing or unknown files.";

// One sub-command's options as CLI11 sees them. Every option is collected whole (all its
// values) so that the checks below can name a repeated or empty option the way this program
// always has, instead of CLI11's wording.
struct Parsed {
    // Not owned: the Parser's app_ owns it. Set by add right after the entry is created, and the
    // methods below rely on it.
    CLI::App* app = nullptr;
    // Holds a key only for options that take a value, which is how missingValue tells them from
    // flags. CLI11 keeps a reference to each list, and a map leaves its entries in place when more
    // are added.
    std::map<std::string, std::vector<std::string>> values;
    // Value options and flags alike, so has works for both. The flags that add gives to each
    // command are not in here; asking has for "--quiet" would throw.
    std::map<std::string, CLI::Option*> options;
    CLI::Option* quiet = nullptr;
    CLI::Option* verbose = nullptr;

    std::string prefix() const { return std::string(program) + " " + app->get_name() + ": "; }

    // Looking the name up with [] creates the empty list that CLI11 then fills. TakeAll keeps
    // every value given, so a repeated option reaches checkGiven and is not refused earlier in
    // CLI11's words.
    void value(const std::string& name, const std::string& placeholder, const std::string& help) {
        options[name] = app->add_option(name, values[name], help)
                            ->option_text(placeholder)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    // Binds no variable: the number of times the flag was seen is all that has needs.
    void flag(const std::string& name, const std::string& help) {
        options[name] = app->add_flag(name)->description(help);
    }
    // The name must be one that this command registered, since at throws std::out_of_range for
    // others. A build branch may therefore ask only for its own command's options.
    bool has(const std::string& name) const { return options.at(name)->count() > 0; }
    // The option's one value; empty when not given.
    std::string single(const std::string& name) const {
        // Taking the front loses nothing, because build runs checkGiven first and that refuses an
        // option with more than one value. A flag's name has no entry here and would throw.
        const auto& given = values.at(name);
        return given.empty() ? std::string() : given.front();
    }
    std::string required(const std::string& name) const {
        const std::string given = single(name);
        // Absent and empty are treated alike: report without --output and report --output "" both
        // end in "harbory-cli report: --output is required".
        if (given.empty()) {
            throw UsageError(prefix() + name + " is required");
        }
        return given;
    }
    // An option given without a value still counts as given here, so an empty one is refused.
    std::optional<std::string> optional(const std::string& name) const {
        if (!has(name)) {
            return std::nullopt;
        }
        return required(name);
    }
    // Empty means the option was not given, which leaves the default to whoever runs the command.
    // An unknown word throws and is never taken as a default.
    std::optional<ResourcePolicy> policy() const {
        const auto raw = optional("--policy");
        if (!raw) {
            return std::nullopt;
        }
        if (auto policy = resourcePolicyFromRaw(*raw)) {
            return policy;
        }
        // The accepted words are listed by hand here, in the option placeholders and in usageText.
        throw UsageError(prefix() + "--policy must be originals, edited or both");
    }
    // Refusing the pair first means at most one of the two is set below, so the order of the tests
    // there decides nothing.
    Verbosity verbosity() const {
        if (quiet->count() > 0 && verbose->count() > 0) {
            throw UsageError(prefix() + "--quiet and --verbose cannot be combined");
        }
        return quiet->count() > 0     ? Verbosity::quiet
               : verbose->count() > 0 ? Verbosity::verbose
                                      : Verbosity::normal;
    }
    // Unknown options, repeated options: the first one found, in that order.
    void checkGiven() const {
        // allow_extras in add makes CLI11 leave what it doesn't know here instead of throwing. A
        // leftover that is not an option, such as a stray word, gets the same wording.
        const auto extra = app->remaining();
        if (!extra.empty()) {
            throw UsageError(prefix() + "unknown option '" + extra.front() + "'");
        }
        // Goes through CLI11's own list and not the options map, so that --quiet and --verbose,
        // which the map lacks, are checked for repeats too.
        for (const CLI::Option* option : app->get_options()) {
            if (option->count() > 1) {
                throw UsageError(prefix() + option->get_name() + " given twice");
            }
        }
    }
};

class Parser {
public:
    Parser() : app_(programDescription, program) {
        // Lets an unknown command through to remaining(), where parse names it.
        app_.allow_extras();
        app_.get_formatter()->label("Subcommands", "Commands");
        app_.get_formatter()->label("SUBCOMMAND", "COMMAND");
        app_.set_help_flag("-h,--help", "Show this help and exit");
        // Registered so that the help lists it; parse answers --version before CLI11 sees the
        // line.
        app_.add_flag("--version")->description("Show the version and exit");
        app_.footer(std::string("Run '") + program + " COMMAND --help' for a command's options. " +
                    locationHelp + "\n\n" + allStatuses);

        auto& sync = add("sync",
                         "Copy what is new in the library into the archive. Without --library "
                         "and --destination, the library and destination saved by the desktop "
                         "application are used.",
                         std::string(locationHelp) + "\n\n" + syncStatuses);
        sync.value("--library", "LOCATION", "The photo library to copy from");
        sync.value("--destination", "DIR", "The archive folder to copy into");
        sync.value("--policy", "originals|edited|both",
                   "Which versions of each asset to copy (default: the desktop application's "
                   "choice, else both)");
        sync.value("--events", "FILE", "Also write every event of the run as JSON lines");
        sync.flag("--unattended",
                  "Run for the timer or the disk watcher: record the outcome for Harbory's "
                  "window and notify the desktop on failure (on success too when chosen in "
                  "Harbory's Settings)");

        auto& preflight =
            add("preflight",
                "Estimate a sync without copying: what is left, how much space it needs and "
                "whether it fits.",
                std::string(locationHelp) + "\n\n" + readerStatuses);
        preflight.value("--library", "LOCATION", "The photo library");
        preflight.value("--destination", "DIR", "The archive folder");
        preflight.value("--policy", "originals|edited|both", "Which versions of each asset count");

        auto& report = add("report", "Write the archive's ledger as a CSV file.", readerStatuses);
        report.value("--destination", "DIR", "The archive folder");
        report.value("--output", "FILE", "The CSV file to write");
        report.flag("--with-date-source", "Add each asset's warning and date source");

        auto& reset = add("reset",
                          "Forget the archive's progress (its ledger); the archived files stay "
                          "and the next sync starts from scratch.",
                          readerStatuses);
        reset.value("--destination", "DIR", "The archive folder");

        auto& verify = add("verify",
                           "Check the archive against its ledger: every recorded file present "
                           "with its size and, without --quick, its content and that it opens.",
                           verifyStatuses);
        verify.value("--destination", "DIR", "The archive folder");
        verify.flag("--quick", "Check presence and size only; read nothing");
        verify.value("--output", "FILE",
                     "Write the findings as CSV, or JSON lines for a name ending in .jsonl or "
                     ".json (outside the archive)");
        verify.flag("--record-missing",
                    "Store the digests of files recorded without one, as they are now");
        verify.flag("--mark-damaged",
                    "Mark damaged files' assets as failed so the next sync copies them again");

        add("watch",
            "Wait for the backup disk saved by Harbory and run an unattended sync each time it "
            "is connected, while \"Sync when the backup disk is connected\" is on in Harbory's "
            "Settings. Runs until stopped; started at login when that setting is on.",
            "Exit status: 0 stopped by SIGTERM or Ctrl-C, 1 bad usage or failed to start.");
    }

    Command parse(std::vector<std::string> arguments) {
        // Must come before the front() calls below and in missingValue, which need at least one
        // argument.
        if (arguments.empty()) {
            throw UsageError(
                std::string(program) +
                ": a command is required (sync, preflight, report, reset, verify, watch)");
        }
        // `help` and `help COMMAND` read as --help.
        if (arguments.front() == "help") {
            // The flag goes to the end so that it belongs to the command: "help sync" becomes
            // "sync --help", and "help" alone becomes "--help".
            arguments.erase(arguments.begin());
            arguments.push_back("--help");
        }
        // --version wins over anything else on the line, as --help does.
        if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
            return VersionCommand{};
        }
        // CLI11's vector overload takes its arguments from the back, so "sync --policy both" is
        // passed as both, --policy, sync. It also uses up the vector, and missingValue still needs
        // the original order.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        try {
            // Both specific exceptions derive from ParseError, so their handlers have to stand
            // before the general one.
            app_.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            // A request for help is a result, not an error. CLI11 passes the call on to the chosen
            // sub-command, so "sync --help" shows the options of sync.
            return HelpCommand{app_.help()};
        } catch (const CLI::ArgumentMismatch&) {
            throw UsageError(missingValue(arguments));
        } catch (const CLI::ParseError& error) {
            throw UsageError(std::string(program) + ": " + error.what());
        }
        const auto chosen = std::find_if(commands_.begin(), commands_.end(),
                                         [](const Parsed& c) { return c.app->parsed(); });
        if (chosen == commands_.end()) {
            // No command matched, so the first leftover word is the one to blame.
            const auto extra = app_.remaining();
            if (extra.empty()) {
                throw UsageError(std::string(program) + ": a command is required (sync, "
                                                        "preflight, report, reset, verify, watch)");
            }
            // The dash picks the wording: "snyc" gives unknown command 'snyc', "--fast" gives
            // unknown option '--fast'.
            const bool option = extra.front().starts_with("-");
            throw UsageError(std::string(program) + ": unknown " +
                             (option ? "option '" : "command '") + extra.front() + "'");
        }
        return build(*chosen);
    }

private:
    // Registers a command with the options that all commands share. The returned reference stays
    // valid while further commands are added, because a deque does not move its elements when it
    // grows at the end.
    Parsed& add(const std::string& name, const std::string& description,
                const std::string& footer) {
        Parsed& parsed = commands_.emplace_back();
        parsed.app = app_.add_subcommand(name, description);
        // Unknown options are left for checkGiven to report with the command's prefix.
        parsed.app->allow_extras();
        parsed.app->set_help_flag("-h,--help", "Show this help and exit");
        parsed.app->footer(footer);
        parsed.quiet = parsed.app->add_flag("-q,--quiet")
                           ->description("Print only results, failures and errors (no progress)");
        parsed.verbose =
            parsed.app->add_flag("-v,--verbose")->description("Also print each file as it goes");
        parsed.app->add_flag("--version")->description("Show the version and exit");
        return parsed;
    }

    // CLI11 refuses an option whose value is missing (the last argument, or followed by another
    // option); name it the way the rest of the messages do.
    std::string missingValue(const std::vector<std::string>& arguments) const {
        // Searches the line again, as the exception is not asked which option it was. With "sync
        // --library --policy both", --library takes a value but is followed by a word starting
        // with "--", so the result is "harbory-cli sync: --library needs a value".
        for (const Parsed& command : commands_) {
            if (command.app->get_name() != arguments.front()) {
                continue;
            }
            for (std::size_t i = 1; i < arguments.size(); ++i) {
                const bool takesValue = command.values.contains(arguments[i]);
                if (takesValue &&
                    (i + 1 == arguments.size() || arguments[i + 1].starts_with("--"))) {
                    return command.prefix() + arguments[i] + " needs a value";
                }
            }
            // Reached when no value option stands last or before a "--" word, as in "sync
            // --library -q", where the next word has a single dash.
            return command.prefix() + "an option is missing its value";
        }
        // The first argument is not a command name, so there is no command prefix to use.
        return std::string(program) + ": an option is missing its value";
    }

    // The order of the checks decides which mistake is named when there are several: unknown
    // options, repeated ones, --quiet with --verbose, then the command's own requirements.
    static Command build(const Parsed& parsed) {
        parsed.checkGiven();
        const Verbosity verbosity = parsed.verbosity();
        const std::string name = parsed.app->get_name();
        if (name == "sync") {
            SyncCommand sync;
            sync.verbosity = verbosity;
            // Neither location given: the saved ones. One alone is a mistake, not half of each.
            if (parsed.has("--library") || parsed.has("--destination")) {
                // With --library alone, the next line throws "harbory-cli sync: --destination is
                // required".
                sync.library = parsed.required("--library");
                sync.destination = parsed.required("--destination");
            }
            sync.policy = parsed.policy();
            if (auto events = parsed.optional("--events")) {
                sync.eventsFile = *events;
            }
            sync.unattended = parsed.has("--unattended");
            return sync;
        }
        if (name == "watch") {
            return WatchCommand{verbosity};
        }
        if (name == "preflight") {
            // Filled by position, so the order must follow the struct's fields. Braces evaluate
            // from left to right, so a missing --library is named before a missing --destination.
            return PreflightCommand{parsed.required("--library"), parsed.required("--destination"),
                                    parsed.policy(), verbosity};
        }
        if (name == "report") {
            return ReportCommand{parsed.required("--destination"), parsed.required("--output"),
                                 parsed.has("--with-date-source"), verbosity};
        }
        if (name == "reset") {
            return ResetCommand{parsed.required("--destination"), verbosity};
        }
        // No test on the name: whatever was not matched above is taken as verify. A new command
        // needs its own branch before this point.
        VerifyCommand verify;
        verify.destination = parsed.required("--destination");
        verify.quick = parsed.has("--quick");
        verify.recordMissing = parsed.has("--record-missing");
        verify.markDamaged = parsed.has("--mark-damaged");
        if (auto output = parsed.optional("--output")) {
            verify.output = *output;
        }
        verify.verbosity = verbosity;
        if (verify.quick && verify.recordMissing) {
            throw UsageError("harbory-cli verify: --record-missing reads every file and cannot be "
                             "combined with --quick");
        }
        return verify;
    }

    // Owns the apps and options that the entries in commands_ point to.
    CLI::App app_;
    // A deque: CLI11 holds pointers into each entry's value lists.
    std::deque<Parsed> commands_;
};

} // namespace

// The first element must be the command, without the program's path. A UsageError from any step
// passes through to the caller.
Command parseCommandLine(const std::vector<std::string>& arguments) {
    // CLI11 keeps pointers into the parser's tables; one parser per call keeps this pure.
    Parser parser;
    return parser.parse(arguments);
}

std::string versionText() {
    return std::string(program) + " " + HARBORY_VERSION + "\n";
}

std::string usageText() {
    // Written by hand and not derived from the Parser's tables, so an option added there must be
    // added here as well.
    return "usage:\n"
           "  harbory-cli sync [--library LOCATION --destination DIR] [--policy "
           "originals|edited|both] [--events FILE] [--unattended]\n"
           "  harbory-cli preflight --library LOCATION --destination DIR"
           " [--policy originals|edited|both]\n"
           "  harbory-cli report --destination DIR --output FILE [--with-date-source]\n"
           "  harbory-cli reset --destination DIR\n"
           "  harbory-cli verify --destination DIR [--quick] [--output FILE]"
           " [--record-missing] [--mark-damaged]\n"
           "  harbory-cli watch\n"
           "Every command also takes --quiet, --verbose, --help and --version.\n"
           "\n" +
           std::string(locationHelp) +
           " Without --library and --destination, sync uses the "
           "library and destination saved by the desktop application.\n" +
           allStatuses + "\n";
}

} // namespace harbory::cli
