/*
 * Wraps the file-system calls of the writers so that the errors they check end in fail(), which
 * throws a GeneratorError naming the path and the system's reason. The functions share no state
 * and work directly on the given paths. prepareOutputFolder() leaves the marker file in the folder
 * through writeFile(), and looks for that same marker when a later forced run meets a non-empty
 * folder.
 */
#include "tools/libgen/OutputFiles.h"

#include "tools/libgen/GeneratorError.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace harbory::libgen {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path,
                       const std::string& reason) {
    throw GeneratorError("cannot " + what + " " + path.string() + ": " + reason);
}

} // namespace

void OutputFiles::writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a disk that fills up at the end still shows in
        // the stream state tested below.
        out.close();
    }
    if (!out) {
        fail("write", path, std::strerror(errno));
    }
}

std::int64_t OutputFiles::copyFile(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        fail("copy " + from.string() + " to", to, error.message());
    }
    // Measures the copy rather than the source, so the answer describes what is now in the output.
    auto size = std::filesystem::file_size(to, error);
    if (error) {
        fail("read the size of", to, error.message());
    }
    return static_cast<std::int64_t>(size);
}

void OutputFiles::setFileTime(const std::filesystem::path& path, double secondsSince1970) {
    timespec times[2];
    // Rounds down rather than towards zero, so times before 1970 behave alike: 12.9 gives 12 and
    // -0.5 gives -1.
    times[0].tv_sec = static_cast<time_t>(std::floor(secondsSince1970));
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        fail("set the dates of", path, std::strerror(errno));
    }
}

void OutputFiles::prepareOutputFolder(const std::filesystem::path& out, bool force) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Does not follow links, so a symbolic link to a folder counts as no folder and is refused
    // below. A missing path is reported as not existing and leads to the creating branch.
    auto status = fs::symlink_status(out, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        fail("use", out, "it is not a folder");
    }
    if (fs::exists(status)) {
        bool empty = fs::is_empty(out, error);
        if (error) {
            fail("read", out, error.message());
        }
        if (!empty) {
            if (!force) {
                fail("use", out, "the folder is not empty (use --force to write into it)");
            }
            // The marker is itself among the entries removed here, so it has to be written again
            // at the end.
            if (fs::exists(out / kMarkerName)) {
                for (const auto& entry : fs::directory_iterator(out)) {
                    fs::remove_all(entry.path(), error);
                    if (error) {
                        fail("remove", entry.path(), error.message());
                    }
                }
            }
        }
    } else {
        fs::create_directories(out, error);
        if (error) {
            fail("create", out, error.message());
        }
    }
    writeFile(out / kMarkerName,
              "This folder was made by harbory-libgen; its --force empties it before writing.\n");
}

} // namespace harbory::libgen
