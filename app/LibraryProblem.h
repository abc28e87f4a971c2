// Why the confirmed photo library can't be read right now, in words a person can act on: the
// folder is gone (a disk not mounted, a folder moved), the folder can't be read (permissions),
// or the catalog file doesn't parse. Pure values and functions; safe on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace harbory {

struct LibraryProblem {
    enum class Kind { missing, unreadable, catalogUnreadable };
    Kind kind = Kind::missing;
    std::filesystem::path location;
    // The system's or the parser's own words; empty for a missing folder.
    std::string detail;

    bool operator==(const LibraryProblem&) const = default;

    // What is wrong with `location`, given the error that opening it raised (if any) and whether
    // the opened library grants access; none when the library can be read.
    static std::optional<LibraryProblem> diagnose(const std::filesystem::path& location,
                                                  const std::optional<std::string>& openError,
                                                  bool accessGranted);
};

} // namespace harbory
