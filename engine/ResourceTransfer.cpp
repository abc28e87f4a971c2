#include "engine/ResourceTransfer.h"

#include "core/PlatformError.h"
#include "core/ProgressThrottle.h"
#include "engine/ExportError.h"
#include "engine/ResourceSelection.h"
#include "engine/photos/UniqueFd.h"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {

namespace fs = std::filesystem;

namespace {

constexpr double progressStep = 0.02;

fs::path partSibling(const fs::path& location) {
    fs::path part = location;
    part += ".part";
    return part;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The temporary file is flushed before it takes its final name: the name must never point at
// data that a power loss can still take away. The producer may have written through its own
// descriptor (the library writes by path), so the file is opened again just for the flush.
void flushToDisk(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        throw PlatformError::posix(errno, "Couldn't open " + path.string());
    }
    if (::fsync(fd.get()) != 0) {
        throw PlatformError::posix(errno, "Couldn't write " + path.string());
    }
    if (int code = fd.close(); code != 0) {
        throw PlatformError::posix(code, "Couldn't write " + path.string());
    }
}

// Makes the new name itself durable. Some file systems refuse to sync a folder; the file's data
// is already safe then, and a lost name only means the file is fetched again, so this is best
// effort.
void flushFolderQuietly(const fs::path& folder) {
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

// Library-side, so a cancelled render fails its asset and never reads as destination trouble.
PlatformError cancellationError() {
    return PlatformError::library("Rendering this video's edited version was cancelled.",
                                  ECANCELED);
}

// The wait of one render: completed once, by whoever holds the ResumeOnce claim.
struct RenderWait {
    std::mutex lock;
    std::condition_variable signal;
    bool done = false;
    std::exception_ptr error;
    // A running export needs its session kept alive until it completes; the library may drop
    // its own reference as soon as the result handler returns.
    std::shared_ptr<VideoExportSession> session;

    void complete(std::exception_ptr failure) {
        {
            std::lock_guard guard(lock);
            if (done) {
                return;
            }
            done = true;
            error = std::move(failure);
        }
        signal.notify_all();
    }

    void await() {
        std::unique_lock guard(lock);
        signal.wait(guard, [this] { return done; });
        session.reset();
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

template <typename Error> std::exception_ptr failureOf(Error error) {
    return std::make_exception_ptr(std::move(error));
}

} // namespace

bool ResumeOnce::claim() {
    std::lock_guard guard(lock_);
    if (claimed_) {
        return false;
    }
    claimed_ = true;
    return true;
}

void fetchResource(PhotoLibrary& library, const AssetResource& resource, const fs::path& location,
                   std::vector<fs::path>& written, const EmitCallback& emit) {
    const std::int64_t expected = resourceFileSize(resource);
    struct stat status {};
    if (::stat(location.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode) && expected >= 1 && status.st_size == expected) {
            return;
        }
        removeQuietly(location);
    } else if (errno != ENOENT) {
        removeQuietly(location);
    }
    downloadResource(library, resource, location, emit);
    written.push_back(location);
}

void downloadResource(PhotoLibrary& library, const AssetResource& resource,
                      const fs::path& location, const EmitCallback& emit) {
    const std::string filename = location.filename().string();

    // The library may report from any thread; the lock keeps the throttle consistent and the
    // events in the order their values were let through.
    struct Progress {
        std::mutex lock;
        ProgressThrottle throttle{progressStep};
    };
    auto progress = std::make_shared<Progress>();
    ProgressHandler handler = [progress, emit, filename](double fraction) {
        std::lock_guard guard(progress->lock);
        if (progress->throttle.shouldEmit(fraction) && emit) {
            emit(ExportEvents::AssetProgress{filename, fraction});
        }
    };

    auto finish = [&] {
        if (emit) {
            std::lock_guard guard(progress->lock);
            emit(ExportEvents::AssetProgress{filename, 1.0});
        }
    };
    try {
        writeViaPartFile(location, [&](const fs::path& target) {
            library.writeResourceData(resource, target, handler);
        });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void writeViaPartFile(const fs::path& location,
                      const std::function<void(const fs::path& target)>& producer) {
    const fs::path part = partSibling(location);
    removeQuietly(part);
    try {
        producer(part);
        flushToDisk(part);
    } catch (...) {
        removeQuietly(part);
        throw;
    }

    removeQuietly(location);
    if (::rename(part.c_str(), location.c_str()) != 0) {
        const int code = errno;
        removeQuietly(part);
        throw PlatformError::posix(code, "Couldn't move " + part.string() + " to " +
                                             location.filename().string());
    }
    flushFolderQuietly(location.parent_path());
}

bool renderEditedVideoIfNeeded(PhotoLibrary& library, const PhotoAsset& asset,
                               const fs::path& location) {
    std::error_code error;
    if (fs::exists(location, error)) {
        return false;
    }
    writeViaPartFile(location,
                     [&](const fs::path& target) { renderEditedVideo(library, asset, target); });
    return true;
}

void renderEditedVideo(PhotoLibrary& library, const PhotoAsset& asset, const fs::path& target) {
    // Shared with the library's callbacks, which may outlive this call (a handler that runs
    // again after the wait is over finds the claim taken and only drops its references).
    auto wait = std::make_shared<RenderWait>();
    auto once = std::make_shared<ResumeOnce>();

    library.requestExportSession(asset, [wait, once,
                                         target](std::shared_ptr<VideoExportSession> session,
                                                 std::optional<ExportSessionInfo> info) {
        if (info && info->error) {
            if (once->claim()) {
                wait->complete(failureOf(*info->error));
            }
            return;
        }
        if (info && info->cancelled) {
            if (once->claim()) {
                wait->complete(failureOf(cancellationError()));
            }
            return;
        }
        if (!session) {
            if (once->claim()) {
                wait->complete(failureOf(ExportError(ExportError::Case::renderFailed)));
            }
            return;
        }
        if (!once->claim()) {
            return;
        }
        {
            std::lock_guard guard(wait->lock);
            wait->session = session;
        }
        try {
            session->exportTo(
                target, {}, [wait](ExportSessionStatus status, std::optional<PlatformError> error) {
                    if (status == ExportSessionStatus::completed) {
                        wait->complete(nullptr);
                    } else if (status == ExportSessionStatus::cancelled) {
                        wait->complete(failureOf(cancellationError()));
                    } else if (error) {
                        wait->complete(failureOf(std::move(*error)));
                    } else {
                        wait->complete(failureOf(ExportError(ExportError::Case::renderFailed)));
                    }
                });
        } catch (...) {
            // exportTo promises not to throw; should one still do so, the render has
            // failed and nothing else will complete the wait.
            wait->complete(std::current_exception());
        }
    });

    wait->await();
}

std::int64_t fileSizeOnDisk(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::int64_t bytesOnDisk(const std::vector<fs::path>& paths, std::int64_t fallback) {
    std::int64_t total = 0;
    for (const auto& path : paths) {
        total += fileSizeOnDisk(path);
    }
    return total > 0 ? total : fallback;
}

void stampFileDates(const std::vector<fs::path>& paths, Timestamp date) {
    const double seconds = secondsSince1970(date);
    // Far beyond any photo's date, and still well inside time_t: nothing sensible to stamp.
    constexpr double latestStampable = 1e12;
    if (!std::isfinite(seconds) || std::fabs(seconds) > latestStampable) {
        return;
    }
    const double whole = std::floor(seconds);
    auto tvSec = static_cast<time_t>(whole);
    auto tvNsec = static_cast<long>(std::llround((seconds - whole) * 1e9));
    if (tvNsec >= 1'000'000'000L) {
        tvSec += 1;
        tvNsec -= 1'000'000'000L;
    }
    const timespec times[2] = {{tvSec, tvNsec}, {tvSec, tvNsec}};
    for (const auto& path : paths) {
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

} // namespace harbory
