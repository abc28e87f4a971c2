/*
 * Runs the destination checks along two routes: real files, folders and links made in a temporary
 * folder, and plain path texts where only the spelling of the two paths is under test. Most of the
 * tests walk a table of cases and print the case with a failure, so one failed expectation names
 * its input. The checks that return an optional give no value when the destination is acceptable
 * and a user-readable sentence when it is not.
 */
#include "core/DestinationSafety.h"

#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// The first argument stands for a ledger being present, the second for user files; only (false,
// true) asks the user, so swapping the arguments would break the first and last expectations.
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
        // A fresh folder for each case: an IMG_0001.JPG left by one case would let the "2023" case
        // pass without its own folder being seen.
        test::TempDir dir;
        // Everything in this list becomes a folder, even ".cache/photo.jpg"; that visible name
        // sits below a hidden entry, so the expected answer stays false.
        for (const auto& folder : c.folders) {
            fs::create_directories(dir / folder);
        }
        for (const auto& file : c.files) {
            test::writeFile(dir / file, "x");
        }
        EXPECT_EQ(DestinationSafety::hasUserVisibleFiles(dir.path()), c.expected) << c.name;
    }
}

// False therefore means "nothing visible was found", not "the folder is empty and usable".
TEST(DestinationSafety, AFolderThatCannotBeListedHasNoUserFiles) {
    test::TempDir dir;
    EXPECT_FALSE(DestinationSafety::hasUserVisibleFiles(dir / "missing"));
    test::writeFile(dir / "file.txt", "x");
    EXPECT_FALSE(DestinationSafety::hasUserVisibleFiles(dir / "file.txt"));

    if (geteuid() != 0) { // root lists any folder regardless of its mode
        fs::create_directory(dir / "locked");
        test::writeFile(dir / "locked/photo.jpg", "x");
        // Permissions go last, since a file could not be written into the folder without them.
        fs::permissions(dir / "locked", fs::perms::none);
        EXPECT_FALSE(DestinationSafety::hasUserVisibleFiles(dir / "locked"));
        // Runs even when the expectation above fails, because EXPECT does not leave the test;
        // without access the folder's contents could not be removed.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

TEST(DestinationSafety, SaysWhyANamedDestinationCannotBeUsed) {
    test::TempDir dir;
    fs::create_directory(dir / "archive");
    test::writeFile(dir / "photo.jpg", "x");
    fs::create_directory_symlink(dir / "archive", dir / "link");
    struct Case {
        fs::path destination;
        std::optional<std::string> problem;
    };
    const auto named = [](const fs::path& path) {
        return "the destination \"" + path.string() + "\"";
    };
    // A link to a folder counts as a folder. A path that leads through a file, such as
    // photo.jpg/archive, is reported as missing, not as "not a folder".
    const Case cases[] = {
        {dir / "archive", std::nullopt},
        {dir / "link", std::nullopt},
        {dir / "unmounted",
         named(dir / "unmounted") +
             " does not exist: create the folder first, or connect the disk it is on"},
        {dir / "photo.jpg", named(dir / "photo.jpg") + " is not a folder"},
        {dir / "photo.jpg/archive",
         named(dir / "photo.jpg/archive") +
             " does not exist: create the folder first, or connect the disk it is on"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DestinationSafety::destinationFolderProblem(c.destination), c.problem)
            << c.destination;
    }
    // Asking must create nothing: a folder made in place of an unconnected disk would pass the
    // next check as an ordinary destination.
    EXPECT_FALSE(fs::exists(dir / "unmounted"));
}

TEST(DestinationSafety, RefusesADestinationThatIsInsideOrHoldsTheLibraryFolder) {
    // Seen from the destination: `inside` lies below the library, `holds` has the library below
    // it.
    enum class Verdict { apart, same, inside, holds };
    struct Case {
        const char* destination;
        const char* library;
        Verdict expected;
    };
    const Case cases[] = {
        {"/home/ann/Pictures", "/home/ann/Pictures", Verdict::same},
        {"/home/ann/Pictures/", "/home/ann/Pictures", Verdict::same},
        {"/home/ann/Pictures/./", "/home/ann/x/../Pictures", Verdict::same},
        {"/home/ann/Pictures/Archive", "/home/ann/Pictures", Verdict::inside},
        {"/home/ann/Pictures/2023/Backup", "/home/ann/Pictures/", Verdict::inside},
        {"/media/disk", "/media/disk/Pictures", Verdict::holds},
        {"/", "/home/ann/Pictures", Verdict::holds},
        // A shared prefix of characters is not a shared folder.
        {"/home/ann/Pictures-archive", "/home/ann/Pictures", Verdict::apart},
        {"/home/ann/Pic", "/home/ann/Pictures", Verdict::apart},
        {"/media/disk/Photos", "/home/ann/Pictures", Verdict::apart},
    };
    for (const Case& c : cases) {
        const auto problem = DestinationSafety::libraryOverlap(c.destination, c.library);
        const std::string label = std::string(c.destination) + " / " + c.library;
        switch (c.expected) {
        case Verdict::apart:
            EXPECT_FALSE(problem) << label;
            break;
        case Verdict::same:
            // ASSERT leaves the test here when there is no value, so the lines below never
            // dereference an empty optional.
            ASSERT_TRUE(problem) << label;
            // rfind with position 0 matches only at the start, so the rest of the sentence may
            // change freely.
            EXPECT_EQ(problem->rfind("The destination is your photo library's own folder", 0), 0)
                << label << ": " << *problem;
            break;
        case Verdict::inside:
            ASSERT_TRUE(problem) << label;
            EXPECT_EQ(problem->rfind("The destination is inside your photo library", 0), 0)
                << label << ": " << *problem;
            break;
        case Verdict::holds:
            ASSERT_TRUE(problem) << label;
            EXPECT_EQ(problem->rfind("Your photo library", 0), 0) << label << ": " << *problem;
            break;
        }
    }
}

TEST(DestinationSafety, SeesThroughLinksAndLetsCatalogsBe) {
    test::TempDir dir;
    fs::create_directories(dir / "Pictures/Archive");
    // By name "backup" lies beside "Pictures"; only following the link shows that it leads inside.
    fs::create_directory_symlink(dir / "Pictures/Archive", dir / "backup");
    EXPECT_TRUE(
        DestinationSafety::libraryLocationOverlap(dir / "backup", (dir / "Pictures").string()));
    // "new" does not exist, yet the link before it must still be resolved, giving
    // Pictures/Archive/new.
    EXPECT_TRUE(
        DestinationSafety::libraryLocationOverlap(dir / "backup/new", (dir / "Pictures").string()));
    // A catalog names its files one by one; an archive beside it is never read back.
    EXPECT_FALSE(DestinationSafety::libraryLocationOverlap(
        dir / "Pictures", (dir / "Pictures/library.json").string()));
    EXPECT_FALSE(
        DestinationSafety::libraryLocationOverlap(dir / "Archive", (dir / "Pictures").string()));
}

} // namespace
} // namespace harbory
