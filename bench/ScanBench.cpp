// One library operation timed in its own process, so that its peak memory is its own:
//   harbory-scan-bench list LOCATION             open the library and list every asset with its
//                                                resources (a folder library's first or second
//                                                listing, depending on its index)
//   harbory-scan-bench full LOCATION SIZECACHE   the preflight's full scan with that size cache
//   harbory-scan-bench signature LOCATION        the cheap change test a cached scan runs
//   harbory-scan-bench remaining LOCATION [SIZECACHE]
//                                                the estimate before a sync: which assets an
//                                                archive holding every second asset has on
//                                                disk, and what is left (with that size cache,
//                                                else an empty one); the archive is made first,
//                                                untimed, in a temporary folder
//   harbory-scan-bench archive LOCATION DESTINATION
//                                                makes DESTINATION an archive holding every
//                                                asset (sparse files), for a no-op sync of a
//                                                large library without copying it first
// Prints one line: mode, assets, open and operation seconds, peak resident memory (KiB).
#include "core/SQLiteLedgerStore.h"
#include "engine/LibraryScan.h"
#include "engine/RemainingWork.h"
#include "engine/ResourceSelection.h"
#include "engine/photos/LibraryLocation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace harbory;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Removes the temporary folder on every way out.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "harbory-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// An archive in `destination` whose ledger records every `stride`-th asset as done, each with
// one file of its expected size (sparse: only the sizes are ever looked at). Returns how many.
std::size_t makeArchive(const PhotoLibrary& library, const std::filesystem::path& destination,
                        std::size_t stride) {
    auto ledger = SQLiteLedgerStore::openIn(destination, false);
    const AssetFetchResult assets = library.fetchAssets(AssetSortOrder::creationDateAscending);
    std::size_t done = 0;
    for (std::size_t i = 0; i < assets.count(); i += stride) {
        const AssetPtr asset = assets.at(i);
        ExportedAsset row;
        row.id = asset->localIdentifier;
        row.filename = "asset-" + std::to_string(i);
        row.relativePath = "files/" + std::to_string(i / 1000) + "/" + row.filename;
        row.bytes = expectedBytes(*asset, library.resources(*asset), ResourcePolicy::both);
        row.kind = asset->isVideo() ? "video" : "photo";
        std::filesystem::create_directories((destination / row.relativePath).parent_path());
        const int fd = ::open((destination / row.relativePath).c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool sized = fd >= 0 && ::ftruncate(fd, row.bytes) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!sized) {
            throw std::runtime_error("cannot write " + row.relativePath);
        }
        ledger->markDone(row, 0);
        ++done;
    }
    ledger->close();
    return done;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s list|full|signature|remaining LOCATION [SIZECACHE]\n"
                     "       %s archive LOCATION DESTINATION\n",
                     argv[0], argv[0]);
        return 1;
    }
    const std::string mode = argv[1];
    try {
        const auto openStart = Clock::now();
        auto library = openPhotoLibrary(argv[2]);
        const double openSeconds = secondsSince(openStart);

        // Untimed preparation.
        std::optional<ScratchFolder> scratch;
        std::size_t archived = 0;
        std::filesystem::path destination;
        std::filesystem::path remainingCache;
        if (mode == "remaining") {
            scratch.emplace();
            destination = scratch->path() / "archive";
            std::filesystem::create_directory(destination);
            archived = makeArchive(*library, destination, 2);
            remainingCache =
                argc > 3 ? std::filesystem::path(argv[3]) : scratch->path() / "size-cache.sqlite";
        }

        const auto start = Clock::now();
        long long assets = 0;
        if (mode == "list") {
            const AssetFetchResult all =
                library->fetchAssets(AssetSortOrder::creationDateAscending);
            std::size_t resources = 0;
            for (std::size_t i = 0; i < all.count(); ++i) {
                resources += library->resources(*all.at(i)).size();
            }
            assets = static_cast<long long>(all.count());
            if (resources == 0 && assets > 0) {
                std::fprintf(stderr, "no resources listed\n");
                return 2;
            }
        } else if (mode == "full" && argc > 3) {
            const ScanResult scan = fullScan(*library, ResourcePolicy::both, {}, {},
                                             std::chrono::system_clock::now(), {}, argv[3]);
            assets = scan.stats.totalAssets;
        } else if (mode == "remaining") {
            const auto done = loadDoneOnDiskIDs(destination);
            const RemainingWork work =
                estimateRemaining(*library, ResourcePolicy::both, done, {}, remainingCache);
            assets = static_cast<long long>(done.size()) + work.count;
            if (done.size() != archived) {
                std::fprintf(stderr, "%zu of %zu archived assets found done\n", done.size(),
                             archived);
                return 2;
            }
        } else if (mode == "archive" && argc > 3) {
            std::filesystem::create_directories(argv[3]);
            assets = static_cast<long long>(makeArchive(*library, argv[3], 1));
        } else if (mode == "signature") {
            assets = librarySignature(*library, ResourcePolicy::both).assetCount;
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 1;
        }
        const double seconds = secondsSince(start);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("mode=%s assets=%lld open_s=%.3f op_s=%.3f maxrss_kb=%ld\n", mode.c_str(),
                    assets, openSeconds, seconds, usage.ru_maxrss);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
