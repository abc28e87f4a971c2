/*
 * Narrows a failed open or refused access to one cause, asking the file system first and using the
 * opener's error only when the location exists.
 */
#include "app/LibraryProblem.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace harbory {

namespace fs = std::filesystem;

std::optional<LibraryProblem> LibraryProblem::diagnose(const fs::path& location,
                                                       const std::optional<std::string>& openError,
                                                       bool accessGranted) {
    if (!openError && accessGranted) {
        return std::nullopt;
    }
    std::error_code error;
    const fs::file_status status = fs::status(location, error);
    if (!fs::exists(status)) {
        // ENOENT, or a parent that can't be searched: both read as "not there" to the person.
        if (error && error != std::errc::no_such_file_or_directory) {
            // A parent folder that denies search ends here with the system's message; a plain "no
            // such file" falls through to missing.
            return LibraryProblem{Kind::unreadable, location, error.message()};
        }
        return LibraryProblem{Kind::missing, location, {}};
    }
    // An existing folder that failed to open is unreadable; an existing file is taken for a
    // catalog.
    if (openError) {
        return LibraryProblem{fs::is_directory(status) ? Kind::unreadable : Kind::catalogUnreadable,
                              location, *openError};
    }
    // A folder needs X_OK too, since its entries can't be reached without it.
    const int mode = fs::is_directory(status) ? (R_OK | X_OK) : R_OK;
    if (::access(location.c_str(), mode) != 0) {
        return LibraryProblem{Kind::unreadable, location, std::strerror(errno)};
    }
    // The permissions allow reading, yet accessGranted was false.
    return LibraryProblem{Kind::unreadable, location, "Access was refused."};
}

} // namespace harbory
