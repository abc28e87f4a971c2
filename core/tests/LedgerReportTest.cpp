/*
 * Pins the exact bytes of the ledger's CSV report and the way it reaches the disk. Tables of cases
 * check the quoting, number and date formatters on their own. The fixture then fills a SQLite
 * ledger in a temporary folder through markDone and markFailed, exports it and compares the whole
 * text. The last tests make the write fail at the folder, at its permissions or at the final
 * rename, and check that earlier content stays and no temporary file is left behind.
 */
#include "core/LedgerReport.h"

#include "core/AtomicFile.h"
#include "core/PlatformError.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A comma, a double quote or a line feed forces quotes, and inner quotes are doubled, so a lone
// quote becomes four characters: opening, doubled pair, closing. A carriage return alone does not
// force quotes.
TEST(LedgerReportFormat, CsvEscapeQuotesOnlyWhatMustBeQuoted) {
    const struct {
        std::string_view field;
        std::string_view expected;
    } cases[] = {
        {"", ""},
        {"IMG_0001.HEIC", "IMG_0001.HEIC"},
        {"Paris, 2023.jpg", "\"Paris, 2023.jpg\""},
        {"Say \"cheese\"", "\"Say \"\"cheese\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "carriage\rreturn"},
        {"[\"a\\/b\",\"c\"]", "\"[\"\"a\\/b\"\",\"\"c\"\"]\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LedgerReport::csvEscape(c.field), c.expected) << c.field;
        // The store offers the same function under its own name; both must give the same text.
        EXPECT_EQ(SQLiteLedgerStore::csvEscape(c.field), c.expected) << c.field;
    }
}

// The text is the fewest digits that read back as the same double. From 0.0001 up to below 1e16 it
// is written in full, with ".0" on whole numbers; outside that range it takes an exponent of at
// least two digits. So 0.0001 stays as it is while -0.00009999 becomes -9.999e-05, and
// 9999999999999998.0 is the last whole number before 1e+16. Zero keeps its sign.
TEST(LedgerReportFormat, DoublesUseShortestRoundTripText) {
    const struct {
        double value;
        std::string_view expected;
    } cases[] = {
        {48.0, "48.0"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {-2.2945, "-2.2945"},
        {48.8584, "48.8584"},
        {12345678.9, "12345678.9"},
        {123456789012345.67, "123456789012345.67"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {-0.00009999, "-9.999e-05"},
        {1e-05, "1e-05"},
        {1.2345e-5, "1.2345e-05"},
        {2.5e-7, "2.5e-07"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LedgerReport::shortestDouble(c.value), c.expected) << c.expected;
    }
}

// Fractions are dropped downwards, not towards zero: -1.5 becomes second -2, 23:59:58, where
// cutting the fraction would give 23:59:59. The last second of the year 9999 is still written; one
// second later, or an infinite value, gives an empty field.
TEST(LedgerReportFormat, DatesAreWholeSecondsInUtc) {
    // The local zone must not leak into the report.
    test::ScopedTimeZone zone("Pacific/Auckland");
    const struct {
        double seconds;
        std::string_view expected;
    } cases[] = {
        {1689424212, "2023-07-15T12:30:12Z"},
        {1689424212.999, "2023-07-15T12:30:12Z"},
        {0, "1970-01-01T00:00:00Z"},
        {-1.5, "1969-12-31T23:59:58Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {253402300800, ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LedgerReport::isoDate(c.seconds), c.expected) << c.seconds;
    }
}

class LedgerExportTest : public ::testing::Test {
protected:
    // Opening for writing creates the ledger file in dir_, so it shows up in entries(dir_.path())
    // too.
    std::unique_ptr<SQLiteLedgerStore> open() {
        return SQLiteLedgerStore::openIn(dir_.path(), false);
    }
    // The order of a directory listing is unspecified, so a caller that compares more than one
    // entry has to sort first.
    std::vector<fs::path> entries(const fs::path& folder) const {
        return {fs::directory_iterator(folder), fs::directory_iterator{}};
    }

    TempDir dir_;
};

TEST_F(LedgerExportTest, EmptyLedgerGivesTheHeaderLineOnly) {
    const fs::path report = dir_.path() / "Harbory-report.csv";
    // The store is a temporary and is closed at the end of this statement. The report has no line
    // feed after its last line, which here is the header.
    open()->exportCSV(report);
    EXPECT_EQ(test::readFile(report),
              "status,filename,creation_date,relative_path,kind,width,height,is_live,paired_path,"
              "edited_path,alternate_path,edited_paired_path,is_hidden,is_favorite,latitude,"
              "longitude,albums,bytes,error");
}

// The rows are stored newest first with the undated one last, and the report turns that round: the
// undated row, then 2017, then 2023.
TEST_F(LedgerExportTest, WholeReportOfDoneAndFailedRows) {
    auto store = open();

    ExportedAsset live;
    live.id = "id-live";
    live.filename = "Paris, 2023.HEIC";
    // The .75 must disappear: the report shows 12:30:12Z, in whole seconds.
    live.creationDate = 1689424212.75;
    live.relativePath = "2023/2023-07/2023-07-15/20230715_123012_Paris, 2023.HEIC";
    live.bytes = 2'500'000;
    live.width = 4032;
    live.height = 3024;
    live.kind = "photo";
    live.isLive = true;
    live.pairedRelativePath = "2023/2023-07/2023-07-15/20230715_123012_Paris, 2023.MOV";
    live.editedRelativePath = "2023/2023-07/2023-07-15/20230715_123012_Paris, 2023 (edited).HEIC";
    live.alternateRelativePath = "2023/2023-07/2023-07-15/20230715_123012_Paris.DNG";
    live.editedPairedRelativePath = "2023/2023-07/2023-07-15/edited.MOV";
    live.isFavorite = true;
    live.latitude = 48.0;
    live.longitude = 2.2945;
    // Albums are written as a JSON array with escaped slashes, and that text is then quoted for
    // CSV. Trips/France becomes "Trips\/France" in the array, and each of its quotes is doubled in
    // the file.
    live.albums = {"Trips/France", "Best of"};
    store->markDone(live, 1700000000);

    ExportedAsset video;
    video.id = "id-video";
    // The carriage return has to come out unquoted and unchanged, both in the name and in the
    // path.
    video.filename = "clip\r.mov";
    video.creationDate = 1500000000;
    video.relativePath = "2017/2017-07/2017-07-14/20170714_024000_clip\r.mov";
    video.bytes = 9;
    video.width = 1920;
    video.height = 1080;
    video.kind = "video";
    video.isHidden = true;
    // The two coordinates lie on either side of the exponent limit: 0.00001 is written as 1e-05,
    // while -0.0001 stays in full.
    video.latitude = 0.00001;
    video.longitude = -0.0001;
    store->markDone(video, 1700000001);

    // Size, kind and live flag are left to their defaults, which the report shows as photo, 0, 0
    // and 0. The unknown date and place stay empty instead of turning into zeros.
    store->markFailed("id-failed", "undated.jpg", std::nullopt, 0,
                      "The file \"undated.jpg\" could not be read.", 1700000002);

    const fs::path report = dir_.path() / "Harbory-report.csv";
    store->exportCSV(report);
    EXPECT_EQ(test::readFile(report),
              "status,filename,creation_date,relative_path,kind,width,height,is_live,paired_path,"
              "edited_path,alternate_path,edited_paired_path,is_hidden,is_favorite,latitude,"
              "longitude,albums,bytes,error\n"
              "failed,undated.jpg,,,photo,0,0,0,,,,,0,0,,,,0,"
              "\"The file \"\"undated.jpg\"\" could not be read.\"\n"
              "done,clip\r.mov,2017-07-14T02:40:00Z,"
              "2017/2017-07/2017-07-14/20170714_024000_clip\r.mov,video,1920,1080,0,,,,,1,0,"
              "1e-05,-0.0001,,9,\n"
              "done,\"Paris, 2023.HEIC\",2023-07-15T12:30:12Z,"
              "\"2023/2023-07/2023-07-15/20230715_123012_Paris, 2023.HEIC\",photo,4032,3024,1,"
              "\"2023/2023-07/2023-07-15/20230715_123012_Paris, 2023.MOV\","
              "\"2023/2023-07/2023-07-15/20230715_123012_Paris, 2023 (edited).HEIC\","
              "2023/2023-07/2023-07-15/20230715_123012_Paris.DNG,"
              "2023/2023-07/2023-07-15/edited.MOV,0,1,48.0,2.2945,"
              "\"[\"\"Trips\\/France\"\",\"\"Best of\"\"]\",2500000,");
}

TEST_F(LedgerExportTest, ExportReplacesAnExistingReport) {
    const fs::path report = dir_.path() / "Harbory-report.csv";
    // Far longer than the header, so any rest of the old content would show if the file were
    // overwritten without being cut.
    test::writeFile(report, std::string(100000, 'x'));
    open()->exportCSV(report);
    EXPECT_EQ(test::readFile(report), std::string(LedgerReport::header));
    // The store is closed by now and has no log files beside it; a forgotten temporary file would
    // make this three.
    EXPECT_EQ(entries(dir_.path()).size(), 2u); // the ledger and the report, nothing else
}

TEST_F(LedgerExportTest, ExportIntoMissingFolderFailsAndLeavesNothing) {
    auto store = open();
    const fs::path report = dir_.path() / "missing" / "report.csv";
    try {
        store->exportCSV(report);
        FAIL() << "expected a write failure";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), ErrorDomain::posix);
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(std::string(error.what()),
                  "Could not write " + report.string() + ": No such file or directory");
    }
    // The export must not create the folder it was pointed at.
    EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(LedgerExportTest, ExportIntoReadOnlyFolderFailsAndLeavesNothing) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    auto store = open();
    const fs::path folder = dir_.path() / "locked";
    fs::create_directory(folder);
    test::writeFile(folder / "report.csv", "previous");
    // Without write permission no new file can be created in the folder, although the report in it
    // may still be writable. The export has to fail there and not fall back to writing into the
    // old report directly.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(store->exportCSV(folder / "report.csv"), PlatformError);
    // Given back before the checks, which also lets the folder's contents be deleted afterwards.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(entries(folder), std::vector<fs::path>{folder / "report.csv"});
    EXPECT_EQ(test::readFile(folder / "report.csv"), "previous");
}

TEST_F(LedgerExportTest, ExportBelowAFileFailsAndLeavesNothing) {
    // Unlike folder permissions, this holds for every user, the superuser included.
    auto store = open();
    const fs::path notAFolder = dir_.path() / "notes.txt";
    test::writeFile(notAFolder, "notes");
    try {
        store->exportCSV(notAFolder / "report.csv");
        FAIL() << "expected a write failure";
    } catch (const PlatformError& error) {
        // A parent that is a file gives ENOTDIR, which tells this case from the missing folder's
        // ENOENT.
        EXPECT_EQ(error.code(), ENOTDIR);
    }
    // Closes the ledger so that no log files beside it appear in the listing below.
    store.reset();
    EXPECT_EQ(test::readFile(notAFolder), "notes");
    auto names = entries(dir_.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{dir_.path() / ".harbory-ledger.sqlite", notAFolder}));
}

TEST_F(LedgerExportTest, FailedRenameRemovesTheTemporaryFile) {
    // A folder in the way of the target makes the final rename fail after the write.
    const fs::path target = dir_.path() / "report.csv";
    fs::create_directory(target);
    test::writeFile(target / "keep.txt", "kept");
    try {
        // Called directly, without a ledger, so that the target is the only entry the folder
        // should hold afterwards.
        AtomicFile::write(target, "data");
        FAIL() << "expected a rename failure";
    } catch (const PlatformError& error) {
        // The system refuses to rename a file over a folder, so the data was already written under
        // another name when this fails.
        EXPECT_EQ(error.code(), EISDIR);
    }
    EXPECT_EQ(entries(dir_.path()), std::vector<fs::path>{target});
    EXPECT_EQ(test::readFile(target / "keep.txt"), "kept");
}

} // namespace
} // namespace harbory
