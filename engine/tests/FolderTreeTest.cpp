/*
 * Builds real folder trees on disk and checks which folders and files FolderTree hands to a
 * visitor, in what order, and what it reports about folders it cannot read. Tree makes the photo
 * folder, plants files and ledgers in it, and flattens a walk into "folder/file" strings for
 * comparison. The tests cover archives marked by a ledger, look-alike markers, refused
 * permissions, and the threaded walk measured against the plain one. The last test goes one layer
 * up and checks that FolderLibrary offers no archived copies either.
 */
#include "engine/photos/FolderTree.h"

#include "core/SQLiteLedgerStore.h"
#include "core/tests/TestSupport.h"
#include "engine/photos/FolderLibrary.h"
#include "engine/tests/UnprivilegedAccess.h"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// A photo folder in a temporary folder; files get distinct bytes so none is a duplicate.
class Tree {
public:
    Tree() { fs::create_directories(root()); }

    fs::path root() const { return dir_.path() / "Pictures"; }

    // Without bytes the relative path itself becomes the content, so files at different paths
    // differ and "a.jpg" is 5 bytes long.
    void file(const std::string& relative, std::string bytes = {}) const {
        fs::create_directories((root() / relative).parent_path());
        test::writeFile(root() / relative, bytes.empty() ? relative : bytes);
    }
    // What the archive writes at its root when a sync starts.
    void ledgerIn(const std::string& folder) const {
        fs::create_directories(root() / folder);
        // The store creates the ledger itself, so the marker is a real one and not an imitation.
        // It is closed at once, so no walk runs while this handle is open.
        SQLiteLedgerStore::openIn(root() / folder, false)->close();
        // A fatal assertion returns only from this helper; the calling test carries on and is
        // still marked as failed.
        ASSERT_TRUE(fs::is_regular_file(root() / folder / SQLiteLedgerStore::fileName));
    }

    // "folder/file" for every file the walk hands out, and the folders it visits.
    std::vector<std::string> files(bool foldersOnly = false,
                                   std::vector<std::string>* folders = nullptr) const {
        std::vector<std::string> found;
        FolderTree::walk(
            root(),
            [&](const FolderTreeFolder& folder) {
                if (folders != nullptr) {
                    folders->push_back(folder.relativePath);
                }
                for (const FolderTreeFile& entry : folder.files) {
                    // The root has an empty relative path, so its files appear under their bare
                    // name, without a leading slash.
                    found.push_back(folder.relativePath.empty()
                                        ? entry.name
                                        : folder.relativePath + "/" + entry.name);
                }
            },
            foldersOnly);
        return found;
    }

private:
    test::TempDir dir_;
};

TEST(FolderTreeTest, ArchiveInsideThePhotoFolderIsLeftOutWithEverythingBelowIt) {
    Tree tree;
    tree.file("a.jpg");
    tree.file("2020/b.jpg");
    tree.ledgerIn("Archive");
    tree.file("Archive/loose.jpg");
    tree.file("Archive/2023/2023-07/2023-07-15/20230715_143012_a.jpg");
    tree.ledgerIn("Trips/Backup");
    tree.file("Trips/Backup/2021/c.jpg");
    tree.file("Trips/d.jpg");

    std::vector<std::string> folders;
    // ElementsAre also fixes the order: the root's own file comes first, then the subfolders by
    // name.
    EXPECT_THAT(tree.files(false, &folders), ElementsAre("a.jpg", "2020/b.jpg", "Trips/d.jpg"));
    // Trips is still visited although Trips/Backup is not: a ledger removes its own folder and
    // what lies below, not the parent.
    EXPECT_THAT(folders, ElementsAre("", "2020", "Trips"));

    // The change watcher walks folders only; it must not watch the archive either.
    folders.clear();
    tree.files(true, &folders);
    EXPECT_THAT(folders, ElementsAre("", "2020", "Trips"));
}

TEST(FolderTreeTest, OnlyARegularLedgerFileMarksAnArchive) {
    Tree tree;
    // A folder carrying the ledger's name.
    fs::create_directories(tree.root() / "Odd" / SQLiteLedgerStore::fileName);
    tree.file("Odd/e.jpg");
    // A link carrying the ledger's name, pointing at a real ledger elsewhere.
    tree.ledgerIn("Archive");
    fs::create_directories(tree.root() / "Linked");
    // The target is a regular file, so a check that followed the link would take Linked for an
    // archive. Linked/f.jpg in the expected list shows that the link itself is judged.
    fs::create_symlink(tree.root() / "Archive" / SQLiteLedgerStore::fileName,
                       tree.root() / "Linked" / SQLiteLedgerStore::fileName);
    tree.file("Linked/f.jpg");
    // A similar name is not the ledger.
    tree.file("Near/.harbory-ledger.sqlite-wal", "wal");
    tree.file("Near/g.jpg");

    // Near's "-wal" file is missing here as well: it does not turn Near into an archive, and it is
    // not handed out as a photo.
    EXPECT_THAT(tree.files(), ElementsAre("Linked/f.jpg", "Near/g.jpg", "Odd/e.jpg"));
}

TEST(FolderTreeTest, LedgerAtTheRootStillListsTheRootButNotArchivesBelowIt) {
    Tree tree;
    // The empty name puts the ledger directly in the root. The starting folder is exempt from the
    // archive rule, while 2019/Copy further down is still skipped.
    tree.ledgerIn("");
    tree.file("a.jpg");
    tree.file("2019/b.jpg");
    tree.ledgerIn("2019/Copy");
    tree.file("2019/Copy/c.jpg");

    EXPECT_THAT(tree.files(), ElementsAre("a.jpg", "2019/b.jpg"));
}

// What the walk cannot read is reported with the refusal, never dropped unsaid; what it can
// read is still walked.
TEST(FolderTreeTest, FoldersThatCannotBeListedOrEnteredAreReportedWithTheirError) {
    // Permission bits do not hold back a superuser, so the refusals expected below need the walk
    // to run with fewer rights. If that cannot be arranged, the test stops here.
    ASSERT_TRUE(test::UnprivilegedAccess::works());
    Tree tree;
    tree.file("open/a.jpg");
    tree.file("closed/b.jpg");
    tree.file("open/deeper/closed/c.jpg");
    // Listable but not enterable: the names show, none of them can be reached.
    tree.file("peek/inner/d.jpg");
    fs::permissions(tree.root() / "closed", fs::perms::none);
    fs::permissions(tree.root() / "open/deeper/closed", fs::perms::none);
    fs::permissions(tree.root() / "peek",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    std::vector<std::string> found;
    FolderTreeWalk walk;
    for (const bool foldersOnly : {false, true}) {
        SCOPED_TRACE(foldersOnly ? "folders only" : "with files");
        {
            // The guard lives only for this inner block. The results are declared outside it so
            // the expectations run after it has ended.
            test::UnprivilegedAccess nobody;
            found = tree.files(foldersOnly);
            walk = FolderTree::walk(
                tree.root(), [](const FolderTreeFolder&) {}, foldersOnly);
        }
        if (!foldersOnly) {
            EXPECT_THAT(found, ElementsAre("open/a.jpg"));
        }
        EXPECT_TRUE(walk.rootReadable);
        // The three are closed, open/deeper/closed and peek. The folder peek/inner adds no entry
        // of its own, since the refusal is counted once, at peek.
        EXPECT_EQ(walk.unreadableFolders, 3u);
        // Both modes must report the same problems, and the order of the reports is left open.
        EXPECT_THAT(walk.problems,
                    UnorderedElementsAre(FolderTreeProblem{"closed", true, EACCES},
                                         FolderTreeProblem{"open/deeper/closed", true, EACCES},
                                         FolderTreeProblem{"peek", true, EACCES}));
    }
    // Readable again, the tree is complete and nothing is reported.
    fs::permissions(tree.root() / "closed", fs::perms::owner_all);
    fs::permissions(tree.root() / "open/deeper/closed", fs::perms::owner_all);
    fs::permissions(tree.root() / "peek", fs::perms::owner_all);
    EXPECT_TRUE(FolderTree::walk(tree.root(), [](const FolderTreeFolder&) {}).problems.empty());
}

// What a visit saw of a folder: its path and its files' names and sizes.
std::string seen(const FolderTreeFolder& folder) {
    // The root with a 5-byte a.jpg gives "[] a.jpg:5", and y1/m5 below gives "[y1/m5] p.jpg:6".
    // Comparing these strings checks path, file names and sizes in one go.
    std::string text = "[" + folder.relativePath + "]";
    for (const FolderTreeFile& entry : folder.files) {
        text += " " + entry.name + ":" + std::to_string(entry.info.st_size);
    }
    return text;
}

TEST(FolderTreeTest, WalkingAheadOnItsOwnThreadVisitsWhatTheWalkDoesInItsOrder) {
    Tree tree;
    tree.file("a.jpg");
    // The remainder spreads twelve folders over four parents, so y0 gets m0, m4 and m8. Each p.jpg
    // is i + 1 bytes long, so a file list attached to the wrong folder would show up as a wrong
    // size.
    for (int i = 0; i < 12; ++i) {
        tree.file("y" + std::to_string(i % 4) + "/m" + std::to_string(i) + "/p.jpg",
                  std::string(static_cast<std::size_t>(i + 1), 'x'));
    }
    tree.ledgerIn("Archive");
    tree.file("Archive/copy.jpg");

    std::vector<std::string> walked;
    // The plain walk is the reference for both the order of visits and the reported problems.
    const FolderTreeWalk plain = FolderTree::walk(
        tree.root(), [&](const FolderTreeFolder& folder) { walked.push_back(seen(folder)); });
    std::vector<std::string> ahead;
    const std::thread::id caller = std::this_thread::get_id();
    const FolderTreeWalk beside = FolderTree::walkAhead(tree.root(), [&](FolderTreeFolder& folder) {
        EXPECT_EQ(std::this_thread::get_id(), caller) << "visits run on the calling thread";
        ahead.push_back(seen(folder));
    });
    EXPECT_EQ(ahead, walked);
    // One root, four y folders and twelve m folders make 17 visits. The y folders count although
    // they hold no files directly, and Archive adds none.
    EXPECT_EQ(ahead.size(), 1u + 4u + 12u);
    EXPECT_TRUE(beside.rootReadable);
    EXPECT_EQ(beside.problems, plain.problems);

    // A visitor that throws stops the walk, and its exception reaches the caller.
    int visits = 0;
    EXPECT_THROW(FolderTree::walkAhead(tree.root(),
                                       [&](FolderTreeFolder&) {
                                           if (++visits == 3) {
                                               throw std::runtime_error("full");
                                           }
                                       }),
                 std::runtime_error);
    // Many of the 17 folders were still to come at the third visit, so a count of exactly 3 shows
    // that no visit followed the throw.
    EXPECT_EQ(visits, 3);

    // A missing root is visited nowhere, on either path.
    int missing = 0;
    EXPECT_FALSE(FolderTree::walkAhead(tree.root() / "gone", [&](FolderTreeFolder&) {
                     ++missing;
                 }).rootReadable);
    EXPECT_EQ(missing, 0);
}

TEST(FolderTreeTest, FolderLibraryDoesNotOfferArchivedCopiesAsPhotos) {
    Tree tree;
    const std::string jpeg = test::readFile(fs::path(HARBORY_MEDIA_FIXTURES_DIR) / "no-exif.jpg");
    // The text appended to the shared image makes all three files differ in content, so the single
    // name expected below cannot come from dropping duplicates.
    tree.file("2022/beach.jpg", jpeg + "beach");
    tree.ledgerIn("Archive");
    tree.file("Archive/2022/2022-08/2022-08-01/20220801_101010_beach.jpg", jpeg + "copy");
    tree.file("Archive/2022/2022-08/2022-08-01/20220801_101011_hill.jpg", jpeg + "hill");

    // The index gets a folder of its own, outside the tree being scanned. Being declared before
    // the library, it is also destroyed after it.
    test::TempDir indexDir;
    FolderLibrary::Options options;
    options.indexFile = indexDir / "index.sqlite";
    options.confirmed = true;
    options.watchChanges = false;
    FolderLibrary library(tree.root(), options);

    std::vector<std::string> names;
    for (const AssetPtr& asset : library.fetchAssets(AssetSortOrder::creationDateAscending)) {
        for (const auto& resource : library.resources(*asset)) {
            names.push_back(resource->originalFilename);
        }
    }
    EXPECT_THAT(names, UnorderedElementsAre("beach.jpg"));
}

} // namespace
} // namespace harbory
