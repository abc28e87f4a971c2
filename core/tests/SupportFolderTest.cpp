/*
 * Checks how the application's data folder is located and created. Each test points the
 * environment at a temporary folder, asks for a file name and compares both the returned path and
 * what now exists on disk. The environment has to be set before the call, since the lookup is
 * expected to follow its value at that moment.
 */
#include "core/SupportFolder.h"

#include "core/PlatformError.h"
#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

TEST(SupportFolder, UsesXdgDataHomeAndCreatesTheFoldersButNotTheFile) {
    test::TempDir dir;
    // The data folder does not exist yet, so the lookup has to create two levels, data and
    // Harbory.
    test::ScopedEnvironment xdg("XDG_DATA_HOME", (dir / "data").string());
    fs::path file = SupportFolder::file("settings.json");
    EXPECT_EQ(file, dir / "data" / "Harbory" / "settings.json");
    EXPECT_TRUE(fs::is_directory(dir / "data" / "Harbory"));
    EXPECT_FALSE(fs::exists(file));
    // Private to the user, as data folders should be.
    auto permissions = fs::status(dir / "data" / "Harbory").permissions();
    // The mask keeps just the group and other bits, so the owner's own permissions do not affect
    // the result.
    EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // A later lookup finds the existing folder, and recreates it when it was removed.
    EXPECT_EQ(SupportFolder::file("other"), dir / "data" / "Harbory" / "other");
    // Removing the whole tree proves that a lookup checks the disk again and does not rely on
    // having created the folder before.
    fs::remove_all(dir / "data");
    SupportFolder::file("settings.json");
    EXPECT_TRUE(fs::is_directory(dir / "data" / "Harbory"));
}

TEST(SupportFolder, FallsBackToTheHomeFolderWhenXdgDataHomeIsUnusable) {
    // The XDG rules ignore empty and relative values.
    for (std::optional<std::string> value :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/data"}}) {
        // A new folder for each value, so a directory created for an earlier one cannot make the
        // check below pass.
        test::TempDir dir;
        test::ScopedEnvironment home("HOME", dir.path().string());
        // The first value is an empty optional and stands for an unset variable, which is
        // different from one set to an empty string.
        test::ScopedEnvironment xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(SupportFolder::file("size-cache.sqlite"),
                  dir / ".local" / "share" / "Harbory" / "size-cache.sqlite")
            << value.value_or("(unset)");
        EXPECT_TRUE(fs::is_directory(dir / ".local" / "share" / "Harbory"));
    }
}

TEST(SupportFolder, FailsWhenTheFolderCannotBeCreated) {
    test::TempDir dir;
    test::writeFile(dir / "plain-file", "not a folder");
    // Two ways to be blocked: the data folder itself is a plain file, or it is a proper folder
    // whose Harbory entry is a file.
    for (fs::path blocked : {dir / "plain-file", dir / "data"}) {
        if (blocked == dir / "data") {
            // "Harbory" itself exists as a file.
            fs::create_directory(dir / "data");
            test::writeFile(dir / "data" / "Harbory", "");
        }
        test::ScopedEnvironment xdg("XDG_DATA_HOME", blocked.string());
        EXPECT_THROW(SupportFolder::file("settings.json"), PlatformError) << blocked;
    }
}

} // namespace
} // namespace harbory
