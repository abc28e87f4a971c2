#include "core/DestinationSafety.h"

#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

TEST(DestinationSafety, ConfirmsOnlyUserFilesWithoutALedger) {
    EXPECT_TRUE(DestinationSafety::needsConfirmation(false, true));
    EXPECT_FALSE(DestinationSafety::needsConfirmation(true, true));
    EXPECT_FALSE(DestinationSafety::needsConfirmation(false, false));
    EXPECT_FALSE(DestinationSafety::needsConfirmation(true, false));
}

TEST(DestinationSafety, CountsOnlyVisibleImmediateEntries) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        bool expected;
    };
    const Case cases[] = {
        {"empty", {}, {}, false},
        {"only hidden",
         {".harbory-ledger.sqlite", ".harbory-ledger.sqlite-wal", ".DS_Store"},
         {".Trash-1000"},
         false},
        {"visible only inside a hidden folder", {}, {".cache", ".cache/photo.jpg"}, false},
        {"a visible file", {".harbory-ledger.sqlite", "IMG_0001.JPG"}, {}, true},
        {"a visible folder", {}, {"2023"}, true},
        {"a name with a dot inside", {"notes.txt"}, {}, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        for (const auto& folder : c.folders) {
            fs::create_directories(dir / folder);
        }
        for (const auto& file : c.files) {
            test::writeFile(dir / file, "x");
        }
        EXPECT_EQ(DestinationSafety::hasUserVisibleFiles(dir.path()), c.expected) << c.name;
    }
}

TEST(DestinationSafety, AFolderThatCannotBeListedHasNoUserFiles) {
    test::TempDir dir;
    EXPECT_FALSE(DestinationSafety::hasUserVisibleFiles(dir / "missing"));
    test::writeFile(dir / "file.txt", "x");
    EXPECT_FALSE(DestinationSafety::hasUserVisibleFiles(dir / "file.txt"));

    if (geteuid() != 0) { // root lists any folder regardless of its mode
        fs::create_directory(dir / "locked");
        test::writeFile(dir / "locked/photo.jpg", "x");
        fs::permissions(dir / "locked", fs::perms::none);
        EXPECT_FALSE(DestinationSafety::hasUserVisibleFiles(dir / "locked"));
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

} // namespace
} // namespace harbory
