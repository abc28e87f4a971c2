#include "cli/CommandLine.h"

#include <map>
#include <set>

namespace harbory::cli {
namespace {

// Option name → value, for the options a sub-command accepts. Every option takes a value but
// the `flags`, which answer an empty value when given.
std::map<std::string, std::string> parseOptions(const std::string& command,
                                                const std::vector<std::string>& arguments,
                                                const std::set<std::string>& allowed,
                                                const std::set<std::string>& flags = {}) {
    std::map<std::string, std::string> options;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (flags.contains(name)) {
            if (!options.emplace(name, std::string()).second) {
                throw UsageError("harbory-cli " + command + ": " + name + " given twice");
            }
            continue;
        }
        if (!allowed.contains(name)) {
            throw UsageError("harbory-cli " + command + ": unknown option '" + name + "'");
        }
        if (i + 1 >= arguments.size()) {
            throw UsageError("harbory-cli " + command + ": " + name + " needs a value");
        }
        if (!options.emplace(name, arguments[i + 1]).second) {
            throw UsageError("harbory-cli " + command + ": " + name + " given twice");
        }
        ++i;
    }
    return options;
}

std::string required(const std::string& command, const std::map<std::string, std::string>& options,
                     const std::string& name) {
    auto found = options.find(name);
    if (found == options.end() || found->second.empty()) {
        throw UsageError("harbory-cli " + command + ": " + name + " is required");
    }
    return found->second;
}

std::optional<ResourcePolicy> policyOption(const std::string& command,
                                           const std::map<std::string, std::string>& options) {
    auto found = options.find("--policy");
    if (found == options.end()) {
        return std::nullopt;
    }
    if (auto policy = resourcePolicyFromRaw(found->second)) {
        return policy;
    }
    throw UsageError("harbory-cli " + command + ": --policy must be originals, edited or both");
}

} // namespace

Command parseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        throw UsageError(
            "harbory-cli: a command is required (sync, preflight, report, reset, verify)");
    }
    const std::string& command = arguments.front();
    if (command == "-h" || command == "--help" || command == "help") {
        return HelpCommand{};
    }
    if (command == "sync") {
        auto options = parseOptions(command, arguments,
                                    {"--library", "--destination", "--policy", "--events"});
        SyncCommand sync{required(command, options, "--library"),
                         required(command, options, "--destination"),
                         policyOption(command, options), std::nullopt};
        if (options.contains("--events")) {
            sync.eventsFile = required(command, options, "--events");
        }
        return sync;
    }
    if (command == "preflight") {
        auto options = parseOptions(command, arguments, {"--library", "--destination", "--policy"});
        return PreflightCommand{required(command, options, "--library"),
                                required(command, options, "--destination"),
                                policyOption(command, options)};
    }
    if (command == "report") {
        auto options =
            parseOptions(command, arguments, {"--destination", "--output"}, {"--with-date-source"});
        return ReportCommand{required(command, options, "--destination"),
                             required(command, options, "--output"),
                             options.contains("--with-date-source")};
    }
    if (command == "reset") {
        auto options = parseOptions(command, arguments, {"--destination"});
        return ResetCommand{required(command, options, "--destination")};
    }
    if (command == "verify") {
        auto options = parseOptions(command, arguments, {"--destination", "--output"},
                                    {"--quick", "--record-missing", "--mark-damaged"});
        VerifyCommand verify;
        verify.destination = required(command, options, "--destination");
        verify.quick = options.contains("--quick");
        verify.recordMissing = options.contains("--record-missing");
        verify.markDamaged = options.contains("--mark-damaged");
        if (options.contains("--output")) {
            verify.output = required(command, options, "--output");
        }
        if (verify.quick && verify.recordMissing) {
            throw UsageError("harbory-cli verify: --record-missing reads every file and cannot be "
                             "combined with --quick");
        }
        return verify;
    }
    throw UsageError("harbory-cli: unknown command '" + command + "'");
}

std::string usageText() {
    return "usage:\n"
           "  harbory-cli sync --library LOCATION --destination DIR [--policy "
           "originals|edited|both]"
           " [--events FILE]\n"
           "  harbory-cli preflight --library LOCATION --destination DIR"
           " [--policy originals|edited|both]\n"
           "  harbory-cli report --destination DIR --output FILE [--with-date-source]\n"
           "  harbory-cli reset --destination DIR\n"
           "  harbory-cli verify --destination DIR [--quick] [--output FILE]"
           " [--record-missing] [--mark-damaged]\n"
           "\n"
           "LOCATION is a photo folder, or a catalog file ending in .json.\n"
           "Exit status: 0 the run ended (verify: the archive is intact), 1 bad usage or failed"
           " to start, 2 interrupted (disk full or destination unavailable), 3 stopped, 4 verify"
           " found damaged or unknown files.\n";
}

} // namespace harbory::cli
