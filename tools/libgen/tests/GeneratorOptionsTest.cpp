/*
 * Checks how the generator turns a command line into options: which argument lists parseArguments
 * refuses with UsageError, which values a valid list yields, and how a preset, explicit options
 * and repeated options combine. parsePhotoSizes is also called directly, to check how the share of
 * a size class is divided. The tests pass string vectors and look at the returned value or the
 * exception.
 */
#include "tools/libgen/GeneratorOptions.h"

#include <gtest/gtest.h>

namespace harbory::libgen {
namespace {

TEST(GeneratorOptionsTest, RejectsWhatItCannotUse) {
    // The first two rows fail for want of --out. The other rows carry a valid --out, so the
    // refusal has to come from what follows it.
    const std::vector<std::vector<std::string>> rejected = {
        {},
        {"--assets", "10"},
        {"--out", "x", "--assets", "0"},
        {"--out", "x", "--assets", "12abc"},
        {"--out", "x", "--assets"},
        {"--out", "x", "--seed", "-1"},
        {"--out", "x", "--mix", "photos=80,cats=20"},
        {"--out", "x", "--mix", "photos=-5"},
        {"--out", "x", "--mix", "photos=0,videos=0"},
        {"--out", "x", "--mix", "photos=10,photos=20"},
        {"--out", "x", "--mix", "photos"},
        {"--out", "x", "--photo-size", "0x10"},
        {"--out", "x", "--photo-size", "huge"},
        {"--out", "x", "--photo-size", "small=0"},
        {"--out", "x", "--format", "zip"},
        {"--out", "x", "--preset", "party"},
        {"--out", "x", "--preset", "demo", "--assets", "10"},
        {"--out", "x", "--verbose"},
    };
    for (const auto& args : rejected) {
        std::string line;
        for (const auto& arg : args) {
            // One test runs through all rows, so the joined arguments are printed on failure to
            // show which row was accepted.
            line += arg + " ";
        }
        EXPECT_THROW(parseArguments(args), UsageError) << line;
    }
}

TEST(GeneratorOptionsTest, ReadsMixAndSizes) {
    auto options = parseArguments({"--out", "lib", "--assets", "250", "--seed", "7", "--mix",
                                   "photos=50,videos=10,editedvideos=5", "--photo-size", "640x480",
                                   "--format", "folder", "--clips", "c"});
    EXPECT_EQ(options.out, "lib");
    EXPECT_EQ(options.assets, 250);
    EXPECT_EQ(options.seed, 7u);
    // KindMix is filled by position: 50 photos, 10 videos and, in the last place, 5 edited videos.
    // The three kinds that the argument doesn't name must stay 0.
    EXPECT_EQ(options.mix, (KindMix{50, 10, 0, 0, 0, 5}));
    ASSERT_EQ(options.photoSizes.size(), 1u);
    EXPECT_EQ(options.photoSizes[0].width, 640);
    EXPECT_EQ(options.photoSizes[0].height, 480);
    EXPECT_EQ(options.format, OutputFormat::folder);
    EXPECT_EQ(options.clips, std::filesystem::path("c"));
}

TEST(GeneratorOptionsTest, SizeClassSharesSplitOverTheirSizes) {
    auto sizes = parsePhotoSizes("small=90,large=10");
    double small = 0;
    double large = 0;
    // A class may expand to several sizes, so the weights are summed per class. If each small size
    // got the full 90 instead of a part of it, the sum would exceed 90.
    for (const auto& size : sizes) {
        (size.width <= 64 ? small : large) += size.weight;
    }
    EXPECT_DOUBLE_EQ(small, 90);
    EXPECT_DOUBLE_EQ(large, 10);
}

TEST(GeneratorOptionsTest, ExplicitOptionsWinOverTheDemoPreset) {
    auto demo = parseArguments({"--out", "d", "--preset", "demo"});
    EXPECT_TRUE(demo.demo);
    EXPECT_EQ(demo.assets, 200);
    EXPECT_EQ(demo.format, OutputFormat::catalog);

    // The preset comes last here, so its 200 assets must not overwrite the 80 read before it.
    auto smaller = parseArguments(
        {"--assets", "80", "--photo-size", "small", "--out", "d", "--preset", "demo"});
    EXPECT_TRUE(smaller.demo);
    EXPECT_EQ(smaller.assets, 80);
    ASSERT_EQ(smaller.photoSizes.size(), 2u);
    EXPECT_EQ(smaller.photoSizes[0].width, 64);
    EXPECT_EQ(smaller.photoSizes[1].width, 48);
}

TEST(GeneratorOptionsTest, HelpAndVersionNeedNothingElseAndRepeatedOptionsTakeTheLast) {
    EXPECT_TRUE(parseArguments({"--help"}).help);
    // An asset count of 0 is refused in the rejection test, yet a help request has to get through
    // with it.
    EXPECT_TRUE(parseArguments({"--assets", "0", "-h"}).help);
    EXPECT_TRUE(parseArguments({"--version"}).version);
    EXPECT_NE(usageText().find("Exit status: 0 done, 1 bad usage, 2 failed"), std::string::npos);
    EXPECT_NE(usageText().find("--photo-size SIZE"), std::string::npos);
    EXPECT_EQ(parseArguments({"--out", "a", "--assets", "5", "--assets", "7"}).assets, 7);
}

} // namespace
} // namespace harbory::libgen
