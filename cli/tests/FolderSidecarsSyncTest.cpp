// Sidecars travel with their photo when a photo folder is archived from the terminal: each form
// lands beside the archived file it describes under a name built on that file's archived name,
// is recorded beside the assets, and a sidecar edited later is copied again on its own while
// its earlier copy stays and the photo is not copied again.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"
#include "core/SidecarNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

const fs::path fixtures = HARBORY_CORE_TEST_DATA_DIR;

// Copies a fixture to `to` with `trailer` after its bytes (so two copies are two assets) and an
// old modification time.
void place(const char* fixture, const fs::path& to, const std::string& trailer) {
    fs::create_directories(to.parent_path());
    test::writeFile(to, test::readFile(fixtures / fixture) + trailer);
    fs::last_write_time(to, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
}

void text(const fs::path& to, const std::string& bytes) {
    fs::create_directories(to.parent_path());
    test::writeFile(to, bytes);
}

std::string ratedXmp(int stars) {
    return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
           R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description )"
           R"(rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating=")" +
           std::to_string(stars) + R"("/></rdf:RDF></x:xmpmeta>)";
}

std::string withoutExtension(const std::string& path) {
    return path.substr(0, path.rfind('.'));
}

class FolderSidecarsSync : public testing::Test {
protected:
    void SetUp() override {
        const fs::path camera = library_ / "camera";
        place("exif-date.jpg", camera / "IMG_1234.JPG", "one");
        place("bayer-40x30.dng", camera / "IMG_1234.CR2", "one");
        text(camera / "IMG_1234.CR2.xmp", ratedXmp(5));
        text(camera / "IMG_1234.CR2.pp3", "[Exposure]\nCompensation=0.5\n");
        text(camera / "IMG_1234.CR2.dop", "Sidecar = { Source = { Items = { } } }");
        text(camera / "IMG_1234.xmp", ratedXmp(1));
        // A GIMP export beside a RAW+JPEG pair.
        place("exif-date.jpg", camera / "IMG_0002.JPG", "two");
        place("bayer-40x30.dng", camera / "IMG_0002.DNG", "two");
        place("gradient.png", camera / "IMG_0002.png", "");
        place("plain-40x30.heic", library_ / "phone" / "IMG_0007.HEIC", "");
        text(library_ / "phone" / "IMG_0007.AAE", "<plist version=\"1.0\"><dict/></plist>");
        place("exif-no-date.jpg", library_ / "takeout" / "photo.jpg", "");
        text(library_ / "takeout" / "photo.jpg.json", R"({"title":"photo.jpg"})");
        text(library_ / "takeout" / "photo.jpg.supplemental-metadata.json",
             R"({"title":"photo.jpg","photoTakenTime":{"timestamp":"1672576496"}})");
        fs::create_directories(archive_);
    }

    int sync() {
        test::CliProcess run(
            {"sync", "--library", library_.string(), "--destination", archive_.string()},
            home_.path());
        const int status = run.wait();
        out_ = run.out();
        err_ = run.err();
        return status;
    }

    std::map<std::string, LedgerRow> rowsByName() const {
        auto ledger = SQLiteLedgerStore::openIn(archive_, true);
        std::map<std::string, LedgerRow> rows;
        for (const LedgerRow& row : ledger->rows("done")) {
            rows[row.filename] = row;
        }
        return rows;
    }

    std::vector<ArchivedSidecar> sidecarsOf(const std::string& id) const {
        return SQLiteLedgerStore::openIn(archive_, true)->sidecarsOf(id);
    }

    std::string archived(const std::string& relative) const {
        return test::readFile(archive_ / relative);
    }

    test::TempDir home_;
    fs::path library_ = home_ / "Pictures";
    fs::path archive_ = home_ / "archive";
    std::string out_;
    std::string err_;
};

TEST_F(FolderSidecarsSync, EachFormLandsBesideItsFileAndIsRecorded) {
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 5 downloaded, "));
    EXPECT_THAT(out_, Not(HasSubstr("sidecar")));

    const auto rows = rowsByName();
    ASSERT_EQ(rows.size(), 5U);
    // The export stood apart and the pair held.
    ASSERT_TRUE(rows.contains("IMG_0002.png"));
    ASSERT_TRUE(rows.at("IMG_0002.JPG").alternateRelativePath);

    const LedgerRow& pair = rows.at("IMG_1234.JPG");
    ASSERT_TRUE(pair.alternateRelativePath);
    const std::string raw = *pair.alternateRelativePath;
    EXPECT_TRUE(pair.isFavorite) << "five stars in the RAW's XMP sidecar";
    const fs::path camera = library_ / "camera";
    struct Expected {
        std::string archivedPath;
        fs::path source;
    };
    const std::vector<Expected> pairSidecars{
        {raw + ".xmp", camera / "IMG_1234.CR2.xmp"},
        {raw + ".pp3", camera / "IMG_1234.CR2.pp3"},
        {raw + ".dop", camera / "IMG_1234.CR2.dop"},
        {withoutExtension(pair.relativePath) + ".xmp", camera / "IMG_1234.xmp"},
    };
    const LedgerRow& heif = rows.at("IMG_0007.HEIC");
    const LedgerRow& takeout = rows.at("photo.jpg");
    const std::vector<Expected> otherSidecars{
        {withoutExtension(heif.relativePath) + ".AAE", library_ / "phone" / "IMG_0007.AAE"},
        {takeout.relativePath + ".json", library_ / "takeout" / "photo.jpg.json"},
        {takeout.relativePath + ".supplemental-metadata.json",
         library_ / "takeout" / "photo.jpg.supplemental-metadata.json"},
    };
    for (const auto* list : {&pairSidecars, &otherSidecars}) {
        for (const Expected& sidecar : *list) {
            EXPECT_EQ(archived(sidecar.archivedPath), test::readFile(sidecar.source))
                << sidecar.archivedPath;
        }
    }
    // The RAW's own sidecar sits right beside it under the name editors look for.
    EXPECT_EQ(fs::path(raw + ".xmp").filename().string(),
              fs::path(raw).filename().string() + ".xmp");

    std::vector<std::string> recorded;
    for (const auto& [name, row] : rows) {
        for (const ArchivedSidecar& sidecar : sidecarsOf(row.id)) {
            EXPECT_TRUE(sidecar.current);
            EXPECT_EQ(sidecar.bytes,
                      static_cast<std::int64_t>(fs::file_size(archive_ / sidecar.relativePath)));
            EXPECT_EQ(sidecar.digest.size(), 32U);
            recorded.push_back(sidecar.relativePath);
        }
    }
    std::vector<std::string> expected;
    for (const auto* list : {&pairSidecars, &otherSidecars}) {
        for (const Expected& sidecar : *list) {
            expected.push_back(sidecar.archivedPath);
        }
    }
    EXPECT_THAT(recorded, testing::UnorderedElementsAreArray(expected));
    EXPECT_EQ(sidecarsOf(pair.id).size(), 4U);
    EXPECT_EQ(sidecarsOf(pair.id).front().describesPath.empty(), false);

    // A second sync finds nothing to do.
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 0 downloaded, "));
    std::size_t again = 0;
    for (const auto& [name, row] : rowsByName()) {
        again += sidecarsOf(row.id).size();
    }
    EXPECT_EQ(again, expected.size());
}

TEST_F(FolderSidecarsSync, AnEditedSidecarIsCopiedAloneAndItsEarlierCopyStays) {
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    const LedgerRow pair = rowsByName().at("IMG_1234.JPG");
    const std::string raw = *pair.alternateRelativePath;
    struct stat photoBefore {};
    struct stat rawBefore {};
    ASSERT_EQ(::stat((archive_ / pair.relativePath).c_str(), &photoBefore), 0);
    ASSERT_EQ(::stat((archive_ / raw).c_str(), &rawBefore), 0);

    // darktable rewrites the RAW's sidecar.
    const fs::path xmp = library_ / "camera" / "IMG_1234.CR2.xmp";
    test::writeFile(xmp, ratedXmp(3) + "<!-- history: exposure +0.5 -->");
    fs::last_write_time(xmp, fs::file_time_type::clock::now() + std::chrono::seconds(5));

    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 0 downloaded, "));
    // The new version under the name editors look for, the earlier one kept beside it.
    EXPECT_EQ(archived(raw + ".xmp"), test::readFile(xmp));
    const std::string earlier = SidecarNames::versionedName(raw + ".xmp", 1);
    EXPECT_EQ(archived(earlier), ratedXmp(5));
    // Neither file of the photo was written again.
    struct stat photoAfter {};
    struct stat rawAfter {};
    ASSERT_EQ(::stat((archive_ / pair.relativePath).c_str(), &photoAfter), 0);
    ASSERT_EQ(::stat((archive_ / raw).c_str(), &rawAfter), 0);
    EXPECT_EQ(photoAfter.st_ino, photoBefore.st_ino);
    EXPECT_EQ(photoAfter.st_mtim.tv_sec, photoBefore.st_mtim.tv_sec);
    EXPECT_EQ(rawAfter.st_ino, rawBefore.st_ino);
    EXPECT_EQ(rowsByName().at("IMG_1234.JPG").syncedAt, pair.syncedAt);
    EXPECT_FALSE(rowsByName().at("IMG_1234.JPG").isFavorite) << "three stars now";

    std::map<std::string, bool> currentByPath;
    for (const ArchivedSidecar& sidecar : sidecarsOf(pair.id)) {
        currentByPath[sidecar.relativePath] = sidecar.current;
    }
    EXPECT_EQ(currentByPath.size(), 5U);
    EXPECT_EQ(currentByPath.at(raw + ".xmp"), true);
    EXPECT_EQ(currentByPath.at(earlier), false);

    // Touched without a change of bytes: recorded, nothing new on disk.
    fs::last_write_time(xmp, fs::file_time_type::clock::now() + std::chrono::seconds(10));
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_FALSE(fs::exists(archive_ / SidecarNames::versionedName(raw + ".xmp", 2)));
    EXPECT_EQ(sidecarsOf(pair.id).size(), 5U);

    // Edited once more: the next free number.
    test::writeFile(xmp, ratedXmp(4));
    fs::last_write_time(xmp, fs::file_time_type::clock::now() + std::chrono::seconds(15));
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_EQ(archived(raw + ".xmp"), ratedXmp(4));
    EXPECT_EQ(archived(earlier), ratedXmp(5));
    EXPECT_EQ(archived(SidecarNames::versionedName(raw + ".xmp", 2)),
              ratedXmp(3) + "<!-- history: exposure +0.5 -->");

    // Five stars set later, in a sidecar of an archived asset: a favourite again, and the
    // photo still not copied again.
    EXPECT_FALSE(rowsByName().at("IMG_0002.JPG").isFavorite);
    text(library_ / "camera" / "IMG_0002.DNG.xmp", ratedXmp(5));
    test::writeFile(xmp, ratedXmp(5) + " ");
    fs::last_write_time(xmp, fs::file_time_type::clock::now() + std::chrono::seconds(20));
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 0 downloaded, "));
    EXPECT_TRUE(rowsByName().at("IMG_1234.JPG").isFavorite);
    EXPECT_TRUE(rowsByName().at("IMG_0002.JPG").isFavorite) << "a sidecar that is new";
    EXPECT_EQ(rowsByName().at("IMG_1234.JPG").syncedAt, pair.syncedAt);

    // The archive with its sidecars and their earlier versions is intact, and a changed copy of
    // one is found like any archived file.
    test::CliProcess verify({"verify", "--destination", archive_.string()}, home_.path());
    EXPECT_EQ(verify.wait(), ExitStatus::ended) << verify.out() << verify.err();
    test::writeFile(archive_ / earlier, ratedXmp(1));
    test::CliProcess reverify({"verify", "--destination", archive_.string()}, home_.path());
    EXPECT_EQ(reverify.wait(), ExitStatus::notIntact);
    EXPECT_THAT(reverify.out(), HasSubstr("changed: " + earlier));
}

TEST_F(FolderSidecarsSync, ASidecarThatCannotBeCopiedIsSaidAndTriedAgain) {
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    const LedgerRow heif = rowsByName().at("IMG_0007.HEIC");
    // A new sidecar whose name in the archive holds a file no sync wrote.
    const std::string target = heif.relativePath + ".xmp";
    test::writeFile(archive_ / target, "someone else's notes");
    text(library_ / "phone" / "IMG_0007.HEIC.xmp", ratedXmp(2));

    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 0 downloaded, "));
    EXPECT_THAT(out_, HasSubstr("\n1 sidecar (edit settings or metadata beside a photo) couldn't "
                                "be copied; the next sync tries again.\n"));
    EXPECT_EQ(archived(target), "someone else's notes");
    EXPECT_EQ(sidecarsOf(heif.id).size(), 1U) << "only the .AAE";

    // Once the name is free, the next sync copies it.
    fs::remove(archive_ / target);
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, Not(HasSubstr("couldn't be copied")));
    EXPECT_EQ(archived(target), ratedXmp(2));
    EXPECT_EQ(sidecarsOf(heif.id).size(), 2U);
}

} // namespace
} // namespace harbory::cli
