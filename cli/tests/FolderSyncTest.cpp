// A real photo folder archived from the terminal: reorganising the folder afterwards must not
// make the next sync copy anything again.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

TEST(FolderSync, MovingAndRenamingFoldersCopiesNothingAgain) {
    test::TempDir home;
    const fs::path library = home / "Pictures";
    {
        test::CliProcess generate({"--format", "folder", "--assets", "24", "--seed", "11",
                                   "--clips", HARBORY_CLIPS_DIR, "--out", library.string()},
                                  home.path(), HARBORY_LIBGEN_PATH);
        ASSERT_EQ(generate.wait(), 0) << generate.err();
    }
    const fs::path archive = home / "archive";
    fs::create_directories(archive);

    test::CliProcess first(
        {"sync", "--library", library.string(), "--destination", archive.string()}, home.path());
    ASSERT_EQ(first.wait(), ExitStatus::ended) << first.err();
    EXPECT_THAT(first.out(), HasSubstr("Sync complete: 24 downloaded, "));
    EXPECT_THAT(first.out(), HasSubstr(", 0 failed."));

    // Reorganise: every year folder moves under a new parent, with a new name.
    fs::create_directories(library / "Sorted");
    for (const auto& entry : fs::directory_iterator(library)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name != "Sorted" && !name.starts_with(".")) {
            fs::rename(entry.path(), library / "Sorted" / ("Year " + name));
        }
    }

    test::CliProcess second(
        {"sync", "--library", library.string(), "--destination", archive.string()}, home.path());
    ASSERT_EQ(second.wait(), ExitStatus::ended) << second.err();
    EXPECT_THAT(second.out(), HasSubstr("\n0 to copy (0 MB)\n"));
    EXPECT_THAT(second.out(), HasSubstr("Sync complete: 0 downloaded, "));
}

} // namespace
} // namespace harbory::cli
