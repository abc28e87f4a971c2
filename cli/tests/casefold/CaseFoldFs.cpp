// A test stand-in for a case-insensitive disk (FAT, exFAT, the default macOS formats) where the
// kernel cannot mount one: a FUSE file system that shows a backing folder, looks every name up
// without regard to ASCII case and keeps names as they were first written. Only the fault tests
// start it, as root: `harbory-casefold-fs BACKING MOUNTPOINT`; it returns once the mount is in
// place and serves it from the background until it is unmounted.
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace casefold {

std::string backing;

// The backing path of `path`: each component is the entry of that folder whose name equals it
// regardless of case, or the component as given when there is none (a name about to be made).
std::string resolve(const char* path) {
    std::string current = backing;
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty()) {
            continue;
        }
        std::string next = current + "/" + component;
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            if (DIR* folder = ::opendir(current.c_str())) {
                while (const dirent* entry = ::readdir(folder)) {
                    if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
                        next = current + "/" + entry->d_name;
                        break;
                    }
                }
                ::closedir(folder);
            }
        }
        current = std::move(next);
    }
    return current;
}

int result(int status) {
    return status < 0 ? -errno : status;
}

void* init(fuse_conn_info*, fuse_config* config) {
    // Every lookup reaches resolve(): a name cached by the kernel would hide a file written
    // meanwhile under another case.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->hard_remove = 1;
    config->use_ino = 1;
    return nullptr;
}

int getattr(const char* path, struct stat* status, fuse_file_info* file) {
    if (file != nullptr) {
        return result(::fstat(static_cast<int>(file->fh), status));
    }
    return result(::lstat(resolve(path).c_str(), status));
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    DIR* folder = ::opendir(resolve(path).c_str());
    if (folder == nullptr) {
        return -errno;
    }
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    ::closedir(folder);
    return 0;
}

int open(const char* path, fuse_file_info* file) {
    const int fd = ::open(resolve(path).c_str(), file->flags);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int create(const char* path, mode_t mode, fuse_file_info* file) {
    const int fd = ::open(resolve(path).c_str(), file->flags | O_CREAT, mode);
    if (fd < 0) {
        return -errno;
    }
    file->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t done = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return done < 0 ? -errno : static_cast<int>(done);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t done = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return done < 0 ? -errno : static_cast<int>(done);
}

int release(const char*, fuse_file_info* file) {
    ::close(static_cast<int>(file->fh));
    return 0;
}

int fsync(const char*, int dataOnly, fuse_file_info* file) {
    const int fd = static_cast<int>(file->fh);
    return result(dataOnly != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

int truncate(const char* path, off_t size, fuse_file_info* file) {
    if (file != nullptr) {
        return result(::ftruncate(static_cast<int>(file->fh), size));
    }
    return result(::truncate(resolve(path).c_str(), size));
}

int unlink(const char* path) {
    return result(::unlink(resolve(path).c_str()));
}

int mkdir(const char* path, mode_t mode) {
    return result(::mkdir(resolve(path).c_str(), mode));
}

int rmdir(const char* path) {
    return result(::rmdir(resolve(path).c_str()));
}

int rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0) {
        return -EINVAL;
    }
    return result(::rename(resolve(from).c_str(), resolve(to).c_str()));
}

int utimens(const char* path, const timespec times[2], fuse_file_info* file) {
    if (file != nullptr) {
        return result(::futimens(static_cast<int>(file->fh), times));
    }
    return result(::utimensat(AT_FDCWD, resolve(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int statfs(const char*, struct statvfs* status) {
    return result(::statvfs(backing.c_str(), status));
}

// FAT keeps no owners or modes.
int chmod(const char*, mode_t, fuse_file_info*) {
    return 0;
}
int chown(const char*, uid_t, gid_t, fuse_file_info*) {
    return 0;
}

int access(const char* path, int mode) {
    return result(::access(resolve(path).c_str(), mode));
}

} // namespace casefold

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    char real[PATH_MAX];
    if (::realpath(argv[1], real) == nullptr) {
        return 2;
    }
    casefold::backing = real;

    fuse_operations operations{};
    operations.init = casefold::init;
    operations.getattr = casefold::getattr;
    operations.readdir = casefold::readdir;
    operations.open = casefold::open;
    operations.create = casefold::create;
    operations.read = casefold::read;
    operations.write = casefold::write;
    operations.release = casefold::release;
    operations.fsync = casefold::fsync;
    operations.truncate = casefold::truncate;
    operations.unlink = casefold::unlink;
    operations.mkdir = casefold::mkdir;
    operations.rmdir = casefold::rmdir;
    operations.rename = casefold::rename;
    operations.utimens = casefold::utimens;
    operations.statfs = casefold::statfs;
    operations.chmod = casefold::chmod;
    operations.chown = casefold::chown;
    operations.access = casefold::access;

    std::vector<char*> arguments{argv[0], argv[2]};
    for (int i = 3; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    return fuse_main(static_cast<int>(arguments.size()), arguments.data(), &operations, nullptr);
}
