// The desktop application with a photo folder: its first scan lists new files under provisional
// identifiers, its sync records them under the ones their contents give, and it then says the
// library is synced without listing the folder again.
#include "app/tests/ControllerFixture.h"
#include "engine/photos/FolderLibrary.h"

namespace harbory {
namespace {

using test::waitFor;
namespace fs = std::filesystem;

// The fixture's shared folder dir holds the pictures, the library's index and the destination, and
// the real FolderLibrary stands where other tests use a scripted catalog.
class ExporterFolderSyncTest : public test::ControllerFixture {
protected:
    fs::path photos() const { return dir / "Pictures"; }

    // Both bookmarks are saved before make(), so launch() finds a library and a destination and
    // can scan without a chooser. The settings are loaded first and saved whole, so the fields not
    // set here keep their values.
    Exporter& makeWithFolder() {
        fs::create_directories(photos());
        for (const char* name : {"exif-date.jpg", "no-exif.jpg", "gradient.png"}) {
            fs::copy_file(fs::path(HARBORY_CORE_TEST_DATA_DIR) / name, photos() / name);
        }
        AppSettings settings = settingsStore.load();
        settings.libraryBookmark = test::ScriptedPlatformServices::bookmarkFor(photos());
        settings.destinationBookmark = test::ScriptedPlatformServices::bookmarkFor(destinationFolder);
        settingsStore.save(settings);
        // Keeps a second reference to the library it hands out, so the test can read the library's
        // own counters after the controllers have worked with it.
        openOther = [this](const std::string& location) {
            FolderLibrary::Options options;
            // The index lies beside the Pictures folder, not in it, so it cannot turn up among the
            // files being listed.
            options.indexFile = dir / "folder-index.sqlite";
            options.confirmed = true;
            auto library = std::make_shared<FolderLibrary>(location, options);
            folder = library;
            return library;
        };
        return make();
    }

    // Null until the opener has run, which is why the test asserts it before reading through it.
    std::shared_ptr<FolderLibrary> folder;
};

TEST_F(ExporterFolderSyncTest, AFolderSyncedOnceIsUpToDateWithoutReadingItAgain) {
    Exporter& exporter = makeWithFolder();
    launch();
    ASSERT_TRUE(waitFor([&] { return exporter.scan().remainingCount() == 3; }))
        << exporter.scan().remainingCount();

    exporter.run().startSync();
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
    ASSERT_TRUE(exporter.run().completion().has_value());
    EXPECT_EQ(exporter.run().completion()->downloaded, 3);
    EXPECT_EQ(exporter.run().completion()->failed, 0);
    ASSERT_TRUE(waitFor([&] { return exporter.scan().remainingCount() == 0; }))
        << exporter.scan().remainingCount();
    EXPECT_TRUE(exporter.scan().preflight().is<PreflightVariant::UpToDate>());
    ASSERT_TRUE(folder);
    // The figure belongs to the latest listing only, so 3 means that the latest one is still the
    // one that read all three pictures.
    EXPECT_EQ(folder->lastListing().filesRead, 3u) << "listed once, when it was new";
}

} // namespace
} // namespace harbory
