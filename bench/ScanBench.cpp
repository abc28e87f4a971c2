// One library operation timed in its own process, so that its peak memory is its own:
//   harbory-scan-bench list LOCATION             open the library and list every asset with its
//                                                resources (a folder library's first or second
//                                                listing, depending on its index)
//   harbory-scan-bench full LOCATION SIZECACHE   the preflight's full scan with that size cache
//   harbory-scan-bench signature LOCATION        the cheap change test a cached scan runs
// Prints one line: mode, assets, open and operation seconds, peak resident memory (KiB).
#include "engine/LibraryScan.h"
#include "engine/photos/LibraryLocation.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <sys/resource.h>

namespace {

using namespace harbory;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s list|full|signature LOCATION [SIZECACHE]\n", argv[0]);
        return 1;
    }
    const std::string mode = argv[1];
    try {
        const auto openStart = Clock::now();
        auto library = openPhotoLibrary(argv[2]);
        const double openSeconds = secondsSince(openStart);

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
            const ScanResult scan = fullScan(*library, ResourcePolicy::both, {},
                                             std::chrono::system_clock::now(), {}, argv[3]);
            assets = scan.stats.totalAssets;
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
