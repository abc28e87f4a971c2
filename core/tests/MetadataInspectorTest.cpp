/*
 * Runs the MetadataInspector functions over a table of fixture files with known answers, then over
 * files derived from them: cut short, rebranded, or with other data appended. The table is the
 * reference for the sweeps, and a second helper holds the answers that an unreadable file must get
 * from each operation. Derived files are written into a temporary folder, so the committed
 * fixtures are only read. Two rules recur: a zero or negative expected size matches without a
 * readable file, while a zero minimum size still demands a readable image.
 */
#include "core/MetadataInspector.h"

#include "core/tests/MediaTestSupport.h"
#include "core/tests/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using namespace MetadataInspector;

fs::path fixture(const std::string& name) {
    return fs::path(HARBORY_TEST_DATA_DIR) / name;
}

ImageMetadata image(std::int64_t width, std::int64_t height, bool hasExifDate) {
    return ImageMetadata{width, height, hasExifDate};
}

// Every committed fixture with the verdicts a real image and movie framework gives for it.
struct FixtureCase {
    const char* name;
    // Also empty for the audio files and the track-less movie, so an empty value together with a
    // false readableVideo marks a file that neither kind of check may accept.
    std::optional<ImageMetadata> metadata; // what read() gives; none for movies
    bool readableVideo;
};

// Built once, on the first call. Initialisation of a function-local static is thread-safe in C++,
// which matters because the threaded test below calls this from several threads at once.
const std::vector<FixtureCase>& fixtures() {
    static const std::vector<FixtureCase> cases{
        {"no-exif.jpg", image(40, 30, false), false},
        {"exif-date.jpg", image(40, 30, true), false},
        {"progressive.jpg", image(40, 30, false), false},
        {"exif-no-date.jpg", image(40, 30, false), false},
        {"exif-date-number.jpg", image(40, 30, false), false},
        {"gradient.png", image(40, 30, false), false},
        {"landscape-4032x3024.png", image(4032, 3024, false), false},
        {"gradient.tif", image(40, 30, false), false},
        {"gradient.webp", image(40, 30, false), false},
        {"gradient.gif", image(40, 30, false), false},
        {"plain-40x30.heic", image(40, 30, true), false},
        {"plain-40x30.avif", image(40, 30, false), false},
        {"grid-120x100.heic", image(120, 100, false), false},
        {"bayer-40x30.dng", image(40, 30, true), false},
        {"h264-faststart.mov", std::nullopt, true},
        {"hevc-index-at-end.mp4", std::nullopt, true},
        {"audio-only.m4a", std::nullopt, false},
        {"audio-cover-art.m4a", std::nullopt, false},
        {"no-tracks.mov", std::nullopt, false},
        {"zero-duration.mp4", std::nullopt, false},
    };
    return cases;
}

// Answers of every operation for one file, so that broken files can be checked in one line.
void expectNothingReadable(const fs::path& file) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(read(file), std::nullopt);
    EXPECT_FALSE(isReadableImage(file));
    // 40x30 is the real size of many fixtures, so a damaged copy whose header still gives its
    // dimensions would be caught here.
    EXPECT_FALSE(matchesFullResolution(file, 40, 30));
    EXPECT_FALSE(meetsOrExceedsResolution(file, 1, 1));
    // A minimum of 0x0 is met by an image of whatever size, so false here can only mean that the
    // file was not accepted as an image.
    EXPECT_FALSE(meetsOrExceedsResolution(file, 0, 0));
    EXPECT_FALSE(isReadableVideo(file));
    // Nothing to compare with: true without looking at the file.
    EXPECT_TRUE(matchesFullResolution(file, 0, 0));
}

// The first argument decides alone when it is true: both rows give readableVideo. Only when it is
// false does the second choose between a minimum size (true) and the exact size (false).
TEST(MetadataInspector, OriginalCheckFollowsKindThenEdits) {
    EXPECT_EQ(originalCheck(true, false), IntegrityCheck::readableVideo);
    EXPECT_EQ(originalCheck(true, true), IntegrityCheck::readableVideo);
    EXPECT_EQ(originalCheck(false, true), IntegrityCheck::minimumResolution);
    EXPECT_EQ(originalCheck(false, false), IntegrityCheck::fullResolution);
}

TEST(MetadataInspector, EveryFixtureGetsItsVerdictFromEveryOperation) {
    for (const FixtureCase& c : fixtures()) {
        SCOPED_TRACE(c.name);
        const fs::path file = fixture(c.name);
        // A missing file reads as nothing, which is also what rows such as no-tracks.mov expect.
        // Without this stop, a lost fixture could pass unnoticed.
        ASSERT_TRUE(fs::is_regular_file(file));

        EXPECT_EQ(read(file), c.metadata);
        EXPECT_EQ(isReadableVideo(file), c.readableVideo);
        EXPECT_EQ(isReadableImage(file), c.metadata.has_value());
        EXPECT_EQ(meetsOrExceedsResolution(file, 0, 0), c.metadata.has_value());
        EXPECT_TRUE(matchesFullResolution(file, 0, 0));
        // A negative side counts as unknown just like zero, and one unknown side is enough: -1x30
        // matches even the movies and audio files.
        EXPECT_TRUE(matchesFullResolution(file, -1, 30));
        // Rows without metadata have no width or height to derive cases from, so they get fixed
        // sizes and skip the rest; the dereferences below rely on this.
        if (!c.metadata) {
            EXPECT_FALSE(matchesFullResolution(file, 40, 30));
            EXPECT_FALSE(meetsOrExceedsResolution(file, 1, 1));
            continue;
        }
        const std::int64_t w = c.metadata->pixelWidth;
        const std::int64_t h = c.metadata->pixelHeight;
        EXPECT_TRUE(matchesFullResolution(file, w, h));
        EXPECT_TRUE(matchesFullResolution(file, h, w));
        // Near misses by one pixel, for 40x30: 39x30, 40x31 and, turned, 30x39. An exact match
        // tolerates rotation but no rounding.
        EXPECT_FALSE(matchesFullResolution(file, w - 1, h));
        EXPECT_FALSE(matchesFullResolution(file, w, h + 1));
        EXPECT_FALSE(matchesFullResolution(file, h, w - 1));
        EXPECT_TRUE(meetsOrExceedsResolution(file, w, h));
        EXPECT_TRUE(meetsOrExceedsResolution(file, h, w));
        EXPECT_TRUE(meetsOrExceedsResolution(file, 1, 1));
        // One zero side switches the whole comparison off rather than just that side. For 40x30
        // this asks for 0x130, which the image could not meet in either orientation, and the
        // answer is still true.
        EXPECT_TRUE(meetsOrExceedsResolution(file, 0, h + 100));
        EXPECT_FALSE(meetsOrExceedsResolution(file, w + 1, h));
        EXPECT_FALSE(meetsOrExceedsResolution(file, w, h + 1));
        // For 40x30 this is 41x1: one side longer than the image's longest, so turning the image
        // does not help, however small the other side is.
        EXPECT_FALSE(meetsOrExceedsResolution(file, std::max(w, h) + 1, 1));
    }
}

TEST(MetadataInspector, ResolutionComparisonsAcceptEitherOrientationOnly) {
    const fs::path landscape = fixture("landscape-4032x3024.png");
    struct Case {
        std::int64_t width, height;
        bool matches, meets;
    };
    // The minimum must fit entirely in one orientation. 2000x3500 fails upright (3024 < 3500) but
    // fits turned, as 3024 >= 2000 and 4032 >= 3500. 3025x3025 fails both ways, because the
    // image's short side of 3024 always faces a 3025. 4031x3024 fits but is not an exact match.
    const Case cases[] = {
        {4032, 3024, true, true},   {3024, 4032, true, true},   {4031, 3024, false, true},
        {3024, 4031, false, true},  {4033, 3024, false, false}, {3024, 4033, false, false},
        {4032, 3025, false, false}, {2000, 3500, false, true},  {3500, 2000, false, true},
        {3025, 3025, false, false}, {3024, 3024, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(matchesFullResolution(landscape, c.width, c.height), c.matches);
        EXPECT_EQ(meetsOrExceedsResolution(landscape, c.width, c.height), c.meets);
    }
}

TEST(MetadataInspector, ZeroExpectationsNeedNoFileButZeroMinimumsNeedAReadableImage) {
    harbory::test::TempDir dir;
    const fs::path missing = dir / "missing.jpg";
    // Nothing exists at this path, so the three true answers cannot come from file contents. Only
    // when both sides are positive, as in the last case, does the missing file count.
    EXPECT_TRUE(matchesFullResolution(missing, 0, 0));
    EXPECT_TRUE(matchesFullResolution(missing, 0, 3024));
    EXPECT_TRUE(matchesFullResolution(missing, 4032, 0));
    EXPECT_FALSE(matchesFullResolution(missing, 4032, 3024));

    EXPECT_FALSE(meetsOrExceedsResolution(missing, 0, 0));
    // A readable movie is still not an image, so it fails even a minimum of 0x0.
    EXPECT_FALSE(meetsOrExceedsResolution(fixture("h264-faststart.mov"), 0, 0));
    EXPECT_TRUE(meetsOrExceedsResolution(fixture("no-exif.jpg"), 0, 0));
    EXPECT_TRUE(meetsOrExceedsResolution(fixture("grid-120x100.heic"), 0, 5000));
}

TEST(MetadataInspector, MissingFoldersEmptyAndRandomFilesReadAsNothing) {
    harbory::test::TempDir dir;
    expectNothingReadable(dir / "missing.heic");

    // Folders with an image's and a movie's extension: the path exists, but there are no bytes to
    // read.
    fs::create_directory(dir / "folder.jpg");
    fs::create_directory(dir / "folder.mov");
    expectNothingReadable(dir / "folder.jpg");
    expectNothingReadable(dir / "folder.mov");

    // A fixed seed gives the same noise on each run, so a failure can be repeated. The generator
    // lives outside the loop, which gives each extension different bytes.
    std::mt19937 random(20230715);
    for (const char* extension : {".jpg", ".png", ".tif", ".dng", ".webp", ".gif", ".heic", ".avif",
                                  ".mov", ".mp4", ".m4a"}) {
        test::writeFile(dir / (std::string("empty") + extension), "");
        expectNothingReadable(dir / (std::string("empty") + extension));

        std::string noise(4096, '\0');
        std::generate(noise.begin(), noise.end(), [&] { return static_cast<char>(random()); });
        test::writeFile(dir / (std::string("noise") + extension), noise);
        expectNothingReadable(dir / (std::string("noise") + extension));
    }
}

TEST(MetadataInspector, TruncatedCopiesOfEveryFixtureReadAsNothing) {
    harbory::test::TempDir dir;
    for (const FixtureCase& c : fixtures()) {
        const std::string bytes = test::readFile(fixture(c.name));
        // Nothing at all, just the first 16 bytes where file signatures sit, and half of the file.
        // The length goes in front of the name so that copies stay distinct and keep their
        // extension, as in "16-gradient.png".
        for (const std::size_t keep : {std::size_t{0}, std::size_t{16}, bytes.size() / 2}) {
            const fs::path copy = dir / (std::to_string(keep) + "-" + c.name);
            test::writeFile(copy, bytes.substr(0, keep));
            expectNothingReadable(copy);
        }
    }
}

// A copy that lost only its last bytes still has a complete header; the files' own structure
// (end markers, chunk and box sizes, strip offsets, the movie's sample index) gives it away.
TEST(MetadataInspector, CopiesMissingTheirLastBytesAreNotTrusted) {
    harbory::test::TempDir dir;
    for (const char* name : {"no-exif.jpg", "exif-date.jpg", "progressive.jpg", "gradient.png",
                             "landscape-4032x3024.png", "gradient.webp", "gradient.gif",
                             "plain-40x30.heic", "plain-40x30.avif", "grid-120x100.heic",
                             "bayer-40x30.dng", "h264-faststart.mov", "hevc-index-at-end.mp4"}) {
        const std::string bytes = test::readFile(fixture(name));
        // One byte is the smallest possible loss, and 64 bytes a slightly larger one. Both leave
        // nearly the whole file, so a reader that stops after the header would still accept the
        // copy.
        for (const std::size_t missing : {std::size_t{1}, std::size_t{64}}) {
            const fs::path copy = dir / (std::to_string(missing) + "-" + name);
            test::writeFile(copy, bytes.substr(0, bytes.size() - missing));
            expectNothingReadable(copy);
        }
    }
}

// The folder listing reads each file once and hands its bytes to the reader: every verdict must
// be the one the file itself gets, for whole files, cut ones and generic HEIF brands alike.
TEST(MetadataInspector, BytesInMemoryGetTheVerdictOfTheFile) {
    harbory::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const FixtureCase& c : fixtures()) {
        const std::string bytes = test::readFile(fixture(c.name));
        inputs.emplace_back(c.name, bytes);
        // The subtractions are unsigned: a fixture shorter than 64 bytes would wrap round to a
        // huge length, and substr would then keep the whole file. New fixtures need at least that
        // size for this case to cut anything.
        for (const std::size_t keep : {std::size_t{0}, std::size_t{16}, bytes.size() / 2,
                                       bytes.size() - 64, bytes.size() - 1}) {
            inputs.emplace_back(std::to_string(keep) + "-" + c.name, bytes.substr(0, keep));
        }
    }
    const std::string heic = test::readFile(fixture("plain-40x30.heic"));
    // Three inputs that the table lacks: a HEIC file with only the generic brand in place of
    // "heic", one with a movie's brands, and a JPEG with a movie appended.
    inputs.emplace_back("mif1.heic", test::withBrands(heic, "mif1", "heic", "mif1"));
    inputs.emplace_back("movie-brands.heic", test::withBrands(heic, "isom", "heic", "avc1"));
    inputs.emplace_back("motion.jpg", test::readFile(fixture("exif-date.jpg")) +
                                          test::readFile(fixture("hevc-index-at-end.mp4")));
    for (const auto& [name, bytes] : inputs) {
        const fs::path file = dir / name;
        test::writeFile(file, bytes);
        // Only agreement between the two readers is checked here. What the right answer is for
        // these inputs is pinned by the other tests.
        EXPECT_EQ(readBytes(bytes), read(file)) << name;
    }
}

TEST(MetadataInspector, HeifVerifiesWhateverItsBrandWhenLibheifOpensIt) {
    harbory::test::TempDir dir;
    const std::string heic = test::readFile(fixture("plain-40x30.heic"));
    struct Case {
        const char* label;
        std::string bytes;
        bool readable;
    };
    // withBrands keeps the length, so cutting at heic.size() - 64 drops exactly the last 64 bytes.
    // The first case changes the major brand alone; the next two also replace each compatible
    // "heic". Brands that belong to a movie are refused although the image data behind them is
    // intact.
    const std::vector<Case> cases{
        {"mif1 beside heic", test::withBrands(heic, "mif1"), true},
        {"mif1 alone", test::withBrands(heic, "mif1", "heic", "mif1"), true},
        {"msf1", test::withBrands(heic, "msf1", "heic", "msf1"), true},
        {"mif1, cut short", test::withBrands(heic, "mif1").substr(0, heic.size() - 64), false},
        {"mif1, only the header", test::withBrands(heic, "mif1").substr(0, 40), false},
        {"a movie's brands", test::withBrands(heic, "isom", "heic", "avc1"), false},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / (std::string(c.label) + ".heic");
        test::writeFile(file, c.bytes);
        EXPECT_EQ(isReadableImage(file), c.readable) << c.label;
        EXPECT_EQ(matchesFullResolution(file, 40, 30), c.readable) << c.label;
    }
}

TEST(MetadataInspector, BytesAfterAJpegsEndDoNotMatter) {
    // Phones append a movie or other data after the end-of-image marker of a photo.
    harbory::test::TempDir dir;
    const fs::path file = dir / "motion.jpg";
    test::writeFile(file, test::readFile(fixture("exif-date.jpg")) +
                              test::readFile(fixture("hevc-index-at-end.mp4")));
    // The same answer that the table gives for exif-date.jpg alone: the appended movie changes
    // neither the size nor the date flag.
    EXPECT_EQ(read(file), image(40, 30, true));
}

TEST(MetadataInspector, ChecksGiveTheSameVerdictsFromSeveralThreads) {
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element and no lock is needed. The
    // vector must not be resized while they run.
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([t, &mismatches] {
            for (const FixtureCase& c : fixtures()) {
                const fs::path file = fixture(c.name);
                if (isReadableVideo(file) != c.readableVideo || read(file) != c.metadata) {
                    ++mismatches[t];
                }
            }
        });
    }
    // Joining comes before the counters are read, and it also keeps them alive for as long as the
    // threads hold a reference to them.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
} // namespace harbory
