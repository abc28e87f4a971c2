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

struct SyncCommand {
    std::string library;
    std::filesystem::path destination;
    // Absent: the desktop settings' policy, else `both`.
    std::optional<ResourcePolicy> policy;
    std::optional<std::filesystem::path> eventsFile;
};

struct PreflightCommand {
    std::string library;
    std::filesystem::path destination;
    std::optional<ResourcePolicy> policy;
};

struct ReportCommand {
    std::filesystem::path destination;
    std::filesystem::path output;
};

struct ResetCommand {
    std::filesystem::path destination;
};

struct HelpCommand {};

using Command =
    std::variant<SyncCommand, PreflightCommand, ReportCommand, ResetCommand, HelpCommand>;

// A usage mistake; what() is one line meant for the terminal.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError for an unknown sub-command or
// option, a missing or repeated option, an option without its value, or an unknown policy.
Command parseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed for --help and after a usage error.
std::string usageText();

} // namespace harbory::cli
