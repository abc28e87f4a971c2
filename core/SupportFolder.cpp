#include "core/SupportFolder.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace harbory::SupportFolder {

namespace {

std::filesystem::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    std::filesystem::path path(value);
    // Relative values are invalid by the XDG rules and would depend on the working directory.
    return path.is_absolute() ? path : std::filesystem::path{};
}

std::filesystem::path homeFolder() {
    if (auto home = absoluteFromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    throw PlatformError::posix(ENOENT, "No home folder for the support folder");
}

std::filesystem::path dataHome() {
    if (auto xdg = absoluteFromEnvironment("XDG_DATA_HOME"); !xdg.empty()) {
        return xdg;
    }
    return homeFolder() / ".local" / "share";
}

// Creates each missing component, private to the user as the XDG rules ask for data folders.
// An existing component must be a folder (or a link to one).
void createFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            struct stat info {};
            if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                continue;
            }
            throw PlatformError::posix(ENOTDIR, "Could not create " + folder.string());
        }
        // Parents the user may not create (such as "/home") already exist and pass above.
        throw PlatformError::posix(errno, "Could not create " + folder.string());
    }
}

} // namespace

std::filesystem::path file(std::string_view fileName) {
    std::filesystem::path folder = (dataHome() / folderName).lexically_normal();
    createFolders(folder);
    return folder / fileName;
}

} // namespace harbory::SupportFolder
