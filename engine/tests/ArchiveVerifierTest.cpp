/*
 * Damages a small archive on disk in known ways and checks what ArchiveVerifier reports. The
 * fixture writes the files and keeps a matching list of records, which stands in for the ledger; a
 * test then changes the disk but not the list, runs the verifier through verify() and compares the
 * findings by kind, path and order. Full mode compares contents, while quick mode sees no more
 * than type, presence and size, so many expectations come in pairs.
 */
#include "engine/ArchiveVerifier.h"

#include "core/ContentHash.h"
#include "engine/tests/CatalogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using Kind = VerifyFindingKind;

// These four are in ascending path order, so the sorted files_ holds them at indexes 0 to 3. A
// later test relies on the last one being files_[3].
constexpr const char* photo = "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG";
constexpr const char* movie = "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.MOV";
constexpr const char* raw = "2023/2023-07/2023-07-15/20230715_150000_IMG_1001.DNG";
constexpr const char* later = "2023/2023-07/2023-07-16/20230716_090000_IMG_1002.JPG";

// A small archive of real media (a Live Photo, a RAW and a photo on the next day), and the
// ledger's view of it: with digests, or as an older ledger recorded it (paths only).
class ArchiveVerifierTest : public ::testing::Test {
public: // the damage table reaches the fixture through a reference
    // The photo and the movie share the asset "live", as the two halves of a Live Photo do; that
    // lets a test damage two files and expect one damaged asset.
    ArchiveVerifierTest() {
        put(photo, test::mediaFixture("no-exif.jpg"), "live");
        put(movie, test::mediaFixture("h264-faststart.mov"), "live");
        put(raw, test::mediaFixture("bayer-40x30.dng"), "raw");
        put(later, test::mediaFixture("exif-date.jpg"), "later");
    }

    // Writes the file and records its size and digest from the same bytes, so disk and list agree
    // until a test damages the disk. The list is sorted again after each addition, because results
    // are compared with it element by element.
    void put(const std::string& path, const std::string& bytes, const std::string& asset) {
        fs::create_directories((root() / path).parent_path());
        test::writeFile(root() / path, bytes);
        files_.push_back(
            {path, asset, static_cast<std::int64_t>(bytes.size()), ContentHash::of(bytes)});
        std::sort(files_.begin(), files_.end(),
                  [](const auto& a, const auto& b) { return a.relativePath < b.relativePath; });
    }

    fs::path root() const { return home_ / "archive"; }

    // Works on a copy and clears both the size and the digest, leaving path and asset: with
    // neither, the verifier has nothing recorded to compare a file with.
    std::vector<ArchivedFile> withoutDigests() const {
        auto files = files_;
        for (auto& file : files) {
            file.bytes.reset();
            file.digest.reset();
        }
        return files;
    }

    // Everything one run reported, in the order the callbacks delivered it.
    struct Outcome {
        VerifySummary summary;
        std::vector<VerifyFinding> findings;
        std::vector<VerifyProgress> progress;
        std::vector<ArchivedFile> intact;

        // Reduces the findings to kind and path, so that expected lists stay short and the wording
        // of a finding does not matter.
        std::vector<std::pair<Kind, std::string>> found() const {
            std::vector<std::pair<Kind, std::string>> list;
            for (const auto& finding : findings) {
                list.emplace_back(finding.kind, finding.relativePath);
            }
            return list;
        }
    };

    // Uses a new verifier for each run, so no state such as a cancel carries over from an earlier
    // one. The callbacks write into the local outcome by reference, which is still alive because
    // run() gets its summary back before this returns.
    Outcome verify(bool quick, const std::vector<ArchivedFile>& files) {
        Outcome outcome;
        ArchiveVerifier verifier;
        ArchiveVerifier::Callbacks callbacks;
        callbacks.finding = [&](const VerifyFinding& f) { outcome.findings.push_back(f); };
        callbacks.progress = [&](const VerifyProgress& p) { outcome.progress.push_back(p); };
        callbacks.intact = [&](const ArchivedFile& f) { outcome.intact.push_back(f); };
        outcome.summary = verifier.run(root(), files, {.quick = quick}, callbacks);
        return outcome;
    }
    Outcome verify(bool quick) { return verify(quick, files_); }

    // Rewrites one byte in the middle of the file, keeping its size.
    void flipByte(const std::string& path) {
        // XOR with a nonzero value always changes the byte: 0x00 becomes 0x5a, for example.
        // Flipping the same file twice would restore it. The file must not be empty, since there
        // would be no middle byte.
        std::string bytes = test::readFile(root() / path);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
        test::writeFile(root() / path, bytes);
    }

    test::TempDir home_;
    std::vector<ArchivedFile> files_;
};

TEST_F(ArchiveVerifierTest, AnIntactArchiveHasNoFindingAndEveryByteIsRead) {
    for (const bool quick : {false, true}) {
        const Outcome outcome = verify(quick);
        EXPECT_TRUE(outcome.findings.empty()) << quick;
        EXPECT_TRUE(outcome.summary.intact()) << quick;
        EXPECT_EQ(outcome.summary.filesChecked, 4) << quick;
        ASSERT_FALSE(outcome.progress.empty());
        EXPECT_EQ(outcome.progress.back().filesDone, 4);
        EXPECT_EQ(outcome.progress.back().filesTotal, 4);
        // Byte totals are checked in full mode alone, where the sum of the recorded sizes must
        // equal the bytes read and the progress total.
        if (!quick) {
            std::int64_t size = 0;
            for (const auto& file : files_) {
                size += *file.bytes;
            }
            EXPECT_EQ(outcome.progress.back().bytesDone, size);
            EXPECT_EQ(outcome.progress.back().bytesTotal, size);
            EXPECT_EQ(outcome.summary.bytesRead, size);
            // What --record-missing would store is exactly what was recorded at write time.
            EXPECT_EQ(outcome.intact, files_);
        }
    }
}

TEST_F(ArchiveVerifierTest, FindsEachKindOfDamageInFullAndQuickMode) {
    // One kind of damage with the findings expected from each mode, in the order they are
    // reported.
    struct Case {
        const char* name;
        std::function<void(ArchiveVerifierTest&)> damage;
        std::vector<std::pair<Kind, std::string>> full;
        std::vector<std::pair<Kind, std::string>> quick;
    };
    // Next to the archive folder, not inside it, so the link target is not itself found as an
    // unknown file.
    const fs::path outside = home_ / "outside.jpg";
    const std::string unknown = "2023/2023-07/2023-07-15/20230715_160000_IMG_2000.JPG";
    // A flipped byte is the one case where the modes differ: the size still matches, so quick mode
    // finds nothing.
    const Case cases[] = {
        {"a flipped byte, same size",
         [](ArchiveVerifierTest& t) { t.flipByte(photo); },
         {{Kind::changed, photo}},
         {}},
        {"a truncated movie",
         [](ArchiveVerifierTest& t) {
             // A file shorter than recorded is reported as truncated, whereas the grown file in
             // the next case counts as changed. Size alone decides both, so quick mode finds them
             // too.
             fs::resize_file(t.root() / movie, fs::file_size(t.root() / movie) / 2);
         },
         {{Kind::truncated, movie}},
         {{Kind::truncated, movie}}},
        {"a grown file",
         [](ArchiveVerifierTest& t) {
             test::writeFile(t.root() / raw, test::readFile(t.root() / raw) + "x");
         },
         {{Kind::changed, raw}},
         {{Kind::changed, raw}}},
        {"a missing file",
         [](ArchiveVerifierTest& t) { fs::remove(t.root() / later); },
         {{Kind::missing, later}},
         {{Kind::missing, later}}},
        {"a link to an identical file in place of the file",
         [&](ArchiveVerifierTest& t) {
             // The link leads to the same bytes, so size and digest would match if it were
             // followed. The finding shows that the file's type is looked at first.
             fs::copy_file(t.root() / photo, outside);
             fs::remove(t.root() / photo);
             fs::create_symlink(outside, t.root() / photo);
         },
         {{Kind::notRegularFile, photo}},
         {{Kind::notRegularFile, photo}}},
        {"a FIFO in place of the file",
         [](ArchiveVerifierTest& t) {
             // Opening a FIFO for reading normally blocks until a writer comes, so a verifier that
             // opened it before checking its type could hang this test.
             fs::remove(t.root() / raw);
             ASSERT_EQ(::mkfifo((t.root() / raw).c_str(), 0644), 0);
         },
         {{Kind::notRegularFile, raw}},
         {{Kind::notRegularFile, raw}}},
        {"a day folder replaced by a link to its copy",
         [&](ArchiveVerifierTest& t) {
             // The file is still reachable through the link with its right contents, yet it is
             // reported, because a folder on its path is a link. The link itself is a second
             // finding, as an entry the ledger does not know.
             const fs::path day = t.root() / "2023/2023-07/2023-07-16";
             fs::rename(day, t.home_ / "day-copy");
             fs::create_directory_symlink(t.home_ / "day-copy", day);
         },
         {{Kind::notRegularFile, later}, {Kind::unknown, "2023/2023-07/2023-07-16"}},
         {{Kind::notRegularFile, later}, {Kind::unknown, "2023/2023-07/2023-07-16"}}},
        {"a file the ledger does not know and a leftover partial copy",
         [&](ArchiveVerifierTest& t) {
             test::writeFile(t.root() / unknown, "photo");
             test::writeFile(t.root() / (std::string(later) + ".part"), "half");
         },
         {{Kind::unknown, unknown}, {Kind::unknownTemporary, std::string(later) + ".part"}},
         {{Kind::unknown, unknown}, {Kind::unknownTemporary, std::string(later) + ".part"}}},
    };
    // Each case starts from a rebuilt archive, since the damage of the one before may have left
    // links, a FIFO or extra files behind.
    for (const Case& c : cases) {
        fs::remove_all(root());
        fs::remove_all(home_ / "day-copy");
        fs::remove(outside);
        files_.clear();
        put(photo, test::mediaFixture("no-exif.jpg"), "live");
        put(movie, test::mediaFixture("h264-faststart.mov"), "live");
        put(raw, test::mediaFixture("bayer-40x30.dng"), "raw");
        put(later, test::mediaFixture("exif-date.jpg"), "later");
        // Present in every case but in no expected list: the ledger's own file must not be
        // reported as unknown.
        test::writeFile(root() / ".harbory-ledger.sqlite", "not walked");
        c.damage(*this);

        // Both modes run on the same damaged archive, so the full check must leave the files as it
        // found them.
        const Outcome full = verify(false);
        EXPECT_EQ(full.found(), c.full) << c.name;
        EXPECT_FALSE(full.summary.intact()) << c.name;
        EXPECT_EQ(verify(true).found(), c.quick) << c.name << " (quick)";
    }
}

TEST_F(ArchiveVerifierTest, DamagedAssetsAreNamedOnceAndUnknownFilesNameNone) {
    flipByte(photo);
    fs::remove(root() / movie);
    test::writeFile(root() / "2023/2023-07/2023-07-15/stray.jpg", "x");
    const Outcome outcome = verify(false);
    // The photo and the movie are two findings but one asset, so the set holds "live" once. The
    // stray file adds a third finding and no asset.
    EXPECT_EQ(outcome.summary.damagedAssets, std::set<std::string>{"live"});
    EXPECT_EQ(outcome.summary.counts.at(Kind::changed), 1);
    EXPECT_EQ(outcome.summary.counts.at(Kind::missing), 1);
    EXPECT_EQ(outcome.summary.counts.at(Kind::unknown), 1);
    EXPECT_EQ(outcome.summary.findings(), 3);
}

// An original that was already broken in the library is archived byte for byte with its digest:
// as long as those bytes are there, the archive is intact and nothing should be copied again.
TEST_F(ArchiveVerifierTest, AnOriginalArchivedDamagedIsIntactWhileItsBytesMatch) {
    const std::string jpeg = test::mediaFixture("no-exif.jpg");
    put("2023/2023-07/2023-07-17/20230717_100000_cut.JPG", jpeg.substr(0, jpeg.size() / 2), "cut");
    // A zero-length original is a valid record too: size 0 with the digest of no bytes.
    put("2023/2023-07/2023-07-17/20230717_100000_empty.HEIC", "", "empty");
    EXPECT_TRUE(verify(false).findings.empty());
    flipByte("2023/2023-07/2023-07-17/20230717_100000_cut.JPG");
    EXPECT_EQ(verify(false).found(),
              (std::vector<std::pair<Kind, std::string>>{
                  {Kind::changed, "2023/2023-07/2023-07-17/20230717_100000_cut.JPG"}}));
}

TEST_F(ArchiveVerifierTest, WithoutDigestsTheMediaCheckStillCatchesBrokenFiles) {
    // An older ledger knows paths only: a flipped byte in pixel data cannot be seen, but a photo
    // that no longer opens, a movie without its samples and an empty RAW can.
    const std::string jpeg = test::readFile(root() / photo);
    test::writeFile(root() / photo, jpeg.substr(0, jpeg.size() / 2));
    fs::resize_file(root() / movie, fs::file_size(root() / movie) / 2);
    fs::resize_file(root() / raw, 0);
    const Outcome full = verify(false, withoutDigests());
    EXPECT_EQ(full.found(),
              (std::vector<std::pair<Kind, std::string>>{
                  {Kind::unreadable, photo}, {Kind::unreadable, movie}, {Kind::unreadable, raw}}));
    // Counts every file that came without a digest, the three broken ones included.
    EXPECT_EQ(full.summary.filesWithoutDigest, 4);
    // The intact one is measured, for --record-missing.
    ASSERT_EQ(full.intact.size(), 1u);
    // The verifier was given no size or digest for this file, so equality with the full record
    // shows that it measured both itself.
    EXPECT_EQ(full.intact[0], files_[3]);

    EXPECT_TRUE(verify(true, withoutDigests()).findings.empty())
        << "quick mode has no size to compare with";
}

TEST_F(ArchiveVerifierTest, ACancelledCheckSaysSoAndChecksNothingMore) {
    ArchiveVerifier verifier;
    // Cancelled before run() starts: the run must honour an earlier cancel and not reset it.
    verifier.cancel();
    std::vector<VerifyFinding> findings;
    // Would be a missing-file finding if even the first file were checked.
    fs::remove(root() / photo);
    ArchiveVerifier::Callbacks callbacks;
    callbacks.finding = [&](const VerifyFinding& f) { findings.push_back(f); };
    const VerifySummary summary = verifier.run(root(), files_, {}, callbacks);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_FALSE(summary.intact());
    EXPECT_EQ(summary.filesChecked, 0);
    EXPECT_TRUE(findings.empty());
}

// An absent root is not an error of its own here: the run completes and reports each of the four
// recorded files as missing.
TEST_F(ArchiveVerifierTest, AMissingArchiveFolderMakesEveryFileMissing) {
    fs::rename(root(), home_ / "moved");
    const Outcome outcome = verify(false);
    EXPECT_EQ(outcome.summary.counts.at(Kind::missing), 4);
}

} // namespace
} // namespace harbory
