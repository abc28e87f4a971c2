// Micro benchmarks of the per-asset hot paths of a run: name planning with its collision test
// against a large ledger, recording an asset done, the expected byte count, the image header
// read, the movie check, and what the content digests of archived files cost. Run through ./run
// bench; never part of the tests.
#include "core/ArchiveLayout.h"
#include "core/ContentHash.h"
#include "core/MetadataInspector.h"
#include "core/SQLiteLedgerStore.h"
#include "core/Timestamp.h"
#include "engine/ResourceSelection.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace harbory;

constexpr int ledgerRows = 100'000;
constexpr double firstDate = 1'500'000'000.0;

// A ledger of `ledgerRows` done assets in a temporary folder, made once for the whole program.
class LargeLedger {
public:
    static LargeLedger& shared() {
        static LargeLedger ledger;
        return ledger;
    }
    SQLiteLedgerStore& store() { return *store_; }
    const fs::path& folder() const { return folder_; }
    ~LargeLedger() {
        store_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static ExportedAsset row(long long i) {
        const double date = firstDate + 3600.0 * static_cast<double>(i);
        const std::string name = "IMG_" + std::to_string(i % 10000) + ".JPG";
        ExportedAsset asset;
        asset.id = "asset-" + std::to_string(i);
        asset.filename = name;
        asset.creationDate = date;
        asset.relativePath = ArchiveLayout::relativePath(
            ArchiveLayout::destinationURL("/archive", timestampFromSeconds(date), name),
            "/archive");
        asset.bytes = 2'000'000;
        asset.width = 4032;
        asset.height = 3024;
        asset.kind = "photo";
        return asset;
    }

private:
    LargeLedger() {
        std::string pattern = (fs::temp_directory_path() / "harbory-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        store_ = SQLiteLedgerStore::openIn(folder_, false);
        for (long long i = 0; i < ledgerRows; ++i) {
            store_->markDone(row(i), firstDate);
        }
        store_->checkpoint();
    }

    fs::path folder_;
    std::unique_ptr<SQLiteLedgerStore> store_;
};

// What the engine does per file name: the dated name, its archive-relative path and the test
// against the ledger; half of the names collide and get the asset's token.
void namePlanning(benchmark::State& state) {
    auto& ledger = LargeLedger::shared().store();
    long long i = 0;
    for (auto _ : state) {
        const bool taken = (i % 2) == 0;
        const long long row = taken ? (i * 7919) % ledgerRows : ledgerRows + i;
        const double date = firstDate + 3600.0 * static_cast<double>(row);
        const std::string identifier = "new-" + std::to_string(i);
        std::string name = ArchiveLayout::fileName(timestampFromSeconds(date),
                                                   "IMG_" + std::to_string(row % 10000) + ".JPG");
        const fs::path folder =
            ArchiveLayout::destinationURL("/archive", timestampFromSeconds(date), "x")
                .parent_path();
        if (ledger.isPathTaken(ArchiveLayout::relativePath(folder / name, "/archive"),
                               identifier)) {
            name = ArchiveLayout::disambiguated(name, ArchiveLayout::stableToken(identifier));
        }
        benchmark::DoNotOptimize(name);
        ++i;
    }
}
BENCHMARK(namePlanning);

void markDone(benchmark::State& state) {
    auto& ledger = LargeLedger::shared().store();
    long long i = ledgerRows * 2;
    for (auto _ : state) {
        ledger.markDone(LargeLedger::row(i++), firstDate);
    }
}
BENCHMARK(markDone);

// The same row with the digests of a Live Photo's two files, as a run records them.
void markDoneWithDigests(benchmark::State& state) {
    auto& ledger = LargeLedger::shared().store();
    long long i = ledgerRows * 4;
    for (auto _ : state) {
        ExportedAsset asset = LargeLedger::row(i++);
        const std::string digest = ContentHash::of(asset.id);
        asset.files.push_back({asset.relativePath, asset.id, 2'000'000, digest});
        if (asset.pairedRelativePath) {
            asset.files.push_back({*asset.pairedRelativePath, asset.id, 3'000'000, digest});
        }
        ledger.markDone(asset, firstDate);
    }
}
BENCHMARK(markDoneWithDigests);

// Reading a just-written file back from the page cache and digesting it, as the engine does
// before a file takes its final name; bytes per second.
void digestOfWrittenFile(benchmark::State& state) {
    const fs::path file = LargeLedger::shared().folder() / "written.bin";
    const std::string bytes(static_cast<size_t>(state.range(0)), 'x');
    std::ofstream(file, std::ios::binary) << bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        std::int64_t read = 0;
        benchmark::DoNotOptimize(ContentHash::ofFile(fd, "written.bin", read));
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(digestOfWrittenFile)->Arg(300'000)->Arg(4'000'000);

void expectedBytes(benchmark::State& state) {
    PhotoAsset asset;
    asset.localIdentifier = "asset-1";
    asset.creationDate = firstDate;
    asset.mediaSubtypes = {MediaSubtype::livePhoto};
    ResourceList resources;
    for (const auto& [type, name] : std::initializer_list<std::pair<ResourceType, const char*>>{
             {ResourceType::photo, "IMG_1.JPG"},
             {ResourceType::pairedVideo, "IMG_1.MOV"},
             {ResourceType::fullSizePhoto, "IMG_E1.JPG"},
             {ResourceType::adjustmentData, "IMG_1.AAE"}}) {
        auto resource = std::make_shared<AssetResource>();
        resource->type = type;
        resource->originalFilename = name;
        resource->fileSize = 1'000'000;
        resources.push_back(resource);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(harbory::expectedBytes(asset, resources, ResourcePolicy::both));
    }
}
BENCHMARK(expectedBytes);

void imageHeaderRead(benchmark::State& state, const char* file) {
    const fs::path path = fs::path(HARBORY_CORE_TEST_DATA_DIR) / file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetadataInspector::read(path));
    }
}
BENCHMARK_CAPTURE(imageHeaderRead, jpeg, "exif-date.jpg");
BENCHMARK_CAPTURE(imageHeaderRead, png4032x3024, "landscape-4032x3024.png");
BENCHMARK_CAPTURE(imageHeaderRead, heic, "plain-40x30.heic");
BENCHMARK_CAPTURE(imageHeaderRead, dng, "bayer-40x30.dng");

void movieCheck(benchmark::State& state, const char* file) {
    const fs::path path = fs::path(HARBORY_CLIPS_DIR) / file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetadataInspector::isReadableVideo(path));
    }
}
BENCHMARK_CAPTURE(movieCheck, mov, "clip-landscape.mov");
BENCHMARK_CAPTURE(movieCheck, mp4, "clip-portrait.mp4");

} // namespace

BENCHMARK_MAIN();
