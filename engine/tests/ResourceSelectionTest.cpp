/*
 * Checks which of an asset's resources play the primary, edited, alternate and paired-video roles,
 * which versions each policy selects, and how many bytes those choices add up to. makeResources
 * and makeAsset build the input in memory, so no catalog or file is involved. The role tests
 * compare pointers into the list, which shows the exact entry chosen even where two have the same
 * type. The table at the end joins roles and policies through expectedBytes, with one expected sum
 * for each policy.
 */
#include "engine/ResourceSelection.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace harbory {
namespace {

// One row of a resource list; an empty size stands for a resource whose size is unknown.
struct R {
    ResourceType type;
    std::optional<std::int64_t> size;
};

// Keeps the order of the entries, on which the tests rely when they compare a role with list[i].
ResourceList makeResources(const std::vector<R>& entries) {
    ResourceList list;
    for (const auto& entry : entries) {
        auto resource = std::make_shared<AssetResource>();
        resource->type = entry.type;
        // The size is read before the push, so the names run from IMG_0.bin upwards and differ
        // within a list.
        resource->originalFilename = "IMG_" + std::to_string(list.size()) + ".bin";
        resource->fileSize = entry.size;
        list.push_back(std::move(resource));
    }
    return list;
}

PhotoAsset makeAsset(MediaType mediaType, MediaSubtypes subtypes = {}) {
    PhotoAsset asset;
    asset.localIdentifier = "A";
    asset.mediaType = mediaType;
    asset.mediaSubtypes = subtypes;
    return asset;
}

using enum ResourceType;

TEST(ResourceSelectionTest, RolesPickTheFirstResourceOfTheirTypeInLibraryOrder) {
    auto list = makeResources({{adjustmentData, 1},
                               {fullSizeVideo, 2},
                               {video, 3},
                               {fullSizePhoto, 4},
                               {photo, 5},
                               {alternatePhoto, 6},
                               {alternatePhoto, 7},
                               {pairedVideo, 8},
                               {fullSizePairedVideo, 9},
                               {pairedVideo, 10}});
    // Photo and video rank equally here: the video at index 2 wins because it comes before the
    // photo at index 4. The full-size video at index 1 is an edited version and is passed over.
    EXPECT_EQ(primaryResource(list), list[2].get());
    EXPECT_EQ(editedResource(list), list[3].get())
        << "a full-size photo wins over an earlier video";
    EXPECT_EQ(alternateResource(list), list[5].get());
    // Index 7 and not 9: the first paired video counts, and the full-size one between them has a
    // role of its own.
    EXPECT_EQ(pairedVideoResource(list), list[7].get());
    EXPECT_EQ(fullSizePairedVideoResource(list), list[8].get());
    EXPECT_TRUE(hasAdjustmentData(list));
}

TEST(ResourceSelectionTest, EmptyAndRoleLessListsAnswerNone) {
    ResourceList empty;
    EXPECT_EQ(primaryResource(empty), nullptr);
    EXPECT_EQ(editedResource(empty), nullptr);
    EXPECT_FALSE(hasAdjustmentData(empty));

    // Neither type has a role. Only the primary falls back to the first entry, so a list that
    // isn't empty has a primary while the other roles stay null.
    auto audioOnly = makeResources({{audio, 10}, {photoProxy, 5}});
    EXPECT_EQ(primaryResource(audioOnly), audioOnly[0].get()) << "falls back to the first";
    EXPECT_EQ(editedResource(audioOnly), nullptr);
    EXPECT_EQ(alternateResource(audioOnly), nullptr);
    EXPECT_EQ(pairedVideoResource(audioOnly), nullptr);
    EXPECT_EQ(fullSizePairedVideoResource(audioOnly), nullptr);
}

TEST(ResourceSelectionTest, AnAlternateWithoutPhotoIsBothPrimaryAndAlternate) {
    // One resource fills two roles but must be counted once: 30 bytes, not 60. The adjustment base
    // photo's 99 bytes belong to no written version and are left out.
    auto list = makeResources({{alternatePhoto, 30}, {adjustmentBasePhoto, 99}});
    EXPECT_EQ(primaryResource(list), list[0].get());
    EXPECT_EQ(alternateResource(list), primaryResource(list));
    for (ResourcePolicy policy : allResourcePolicies) {
        EXPECT_EQ(expectedBytes(makeAsset(MediaType::image), list, policy), 30) << rawValue(policy);
    }
}

TEST(ResourceSelectionTest, EditedVideoNeedsARenderOnlyWithoutAFullSizeVideo) {
    auto rendered = makeResources({{video, 10}, {adjustmentData, 1}, {fullSizeVideo, 9}});
    auto unrendered = makeResources({{video, 10}, {adjustmentData, 1}});
    auto untouched = makeResources({{video, 10}});
    // From here on this local hides the enumerator video, so the lists that use the enumerator
    // have to be built first.
    auto video = makeAsset(MediaType::video);
    auto photoAsset = makeAsset(MediaType::image);

    EXPECT_FALSE(needsEditedVideoRender(video, rendered));
    EXPECT_EQ(editedResource(rendered), rendered[2].get());
    EXPECT_TRUE(hasEdit(video, rendered));

    // An edit can exist without a file for it: editedResource is null while hasEdit is true,
    // because the edited version has yet to be rendered. Code that tests only the resource would
    // miss this edit.
    EXPECT_TRUE(needsEditedVideoRender(video, unrendered));
    EXPECT_EQ(editedResource(unrendered), nullptr);
    EXPECT_TRUE(hasEdit(video, unrendered));

    EXPECT_FALSE(needsEditedVideoRender(video, untouched));
    EXPECT_FALSE(hasEdit(video, untouched));

    // Photos are never rendered: adjustment data alone is no edit.
    EXPECT_FALSE(needsEditedVideoRender(photoAsset, unrendered));
    EXPECT_FALSE(hasEdit(photoAsset, unrendered));
}

TEST(ResourceSelectionTest, ResourceFileSizeIsZeroWhenUnknown) {
    // An unknown size and a real size of 0 give the same answer, and the last value needs more
    // than 32 bits.
    auto list = makeResources({{photo, std::nullopt}, {photo, 0}, {photo, 5'000'000'000}});
    EXPECT_EQ(resourceFileSize(*list[0]), 0);
    EXPECT_EQ(resourceFileSize(*list[1]), 0);
    EXPECT_EQ(resourceFileSize(*list[2]), 5'000'000'000);
}

TEST(ResourceSelectionTest, PolicyTable) {
    struct Row {
        ResourcePolicy policy;
        bool hasEdit;
        VersionSelection expected;
    };
    // The first flag of the expected pair selects the original, the second the edited version.
    // Under the edited policy an asset without an edit falls back to its original, so every row
    // selects at least one version.
    const Row rows[] = {
        {ResourcePolicy::originals, false, {true, false}},
        {ResourcePolicy::originals, true, {true, false}},
        {ResourcePolicy::edited, false, {true, false}},
        {ResourcePolicy::edited, true, {false, true}},
        {ResourcePolicy::both, false, {true, false}},
        {ResourcePolicy::both, true, {true, true}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(selectVersions(row.policy, row.hasEdit), row.expected)
            << rawValue(row.policy) << " hasEdit=" << row.hasEdit;
    }
}

// One row of the byte table: an asset's kind, its resources and the sum expected under each
// policy.
struct ExpectedBytesCase {
    // Also becomes the last part of the test's name, so it has to be unique and made of letters
    // and digits.
    const char* name;
    MediaType mediaType;
    MediaSubtypes subtypes;
    std::vector<R> resources;
    // The alternate and the paired video go with the original: a 100-byte photo with a 30-byte
    // alternate gives 130, and a live photo with a 50-byte movie gives 150.
    std::int64_t originals;
    // The alternate isn't added to an edit: photo 100, alternate 30 and full-size photo 120 give
    // 120. Without an edit this equals the originals column.
    std::int64_t edited;
    // Not always the sum of the two columns above. An edited live photo without a full-size movie
    // gives 150 and 170 alone but 270 together, as its 50-byte movie is counted once.
    std::int64_t both;
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name in messages
// instead of its raw bytes.
void PrintTo(const ExpectedBytesCase& row, std::ostream* out) {
    *out << row.name;
}

class ExpectedBytesTest : public testing::TestWithParam<ExpectedBytesCase> {};

// Builds the asset and its list once and puts the same input through the three policies, so
// differences between the sums come from the policy alone.
TEST_P(ExpectedBytesTest, MatchesTheFilesThePipelineWrites) {
    const auto& row = GetParam();
    auto asset = makeAsset(row.mediaType, row.subtypes);
    auto list = makeResources(row.resources);
    EXPECT_EQ(expectedBytes(asset, list, ResourcePolicy::originals), row.originals);
    EXPECT_EQ(expectedBytes(asset, list, ResourcePolicy::edited), row.edited);
    EXPECT_EQ(expectedBytes(asset, list, ResourcePolicy::both), row.both);
}

constexpr MediaType image = MediaType::image;
// Not called video, because the using enum declaration above already brings a resource type of
// that name into this scope.
constexpr MediaType movie = MediaType::video;
constexpr MediaSubtypes live{MediaSubtype::livePhoto};
constexpr MediaSubtypes none{};

// Several rows pin down what is ignored or estimated. A video that needs a render counts its
// original's 1000 bytes for the missing edit, hence 2000 under both. A paired video counts only if
// the asset is marked live, and a full-size paired video only if the photo has an edit: 60 bytes
// are ignored without one, but with one they replace the 50, giving 120 + 60 = 180 for edited and
// 150 + 180 = 330 for both.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExpectedBytesTest,
    testing::Values(
        ExpectedBytesCase{"empty", image, none, {}, 0, 0, 0},
        ExpectedBytesCase{"plainPhoto", image, none, {{photo, 100}}, 100, 100, 100},
        ExpectedBytesCase{
            "photoWithAlternate", image, none, {{photo, 100}, {alternatePhoto, 30}}, 130, 130, 130},
        ExpectedBytesCase{"unknownSizeCountsZero",
                          image,
                          none,
                          {{photo, std::nullopt}, {alternatePhoto, 30}},
                          30,
                          30,
                          30},
        ExpectedBytesCase{"editedPhoto",
                          image,
                          none,
                          {{photo, 100}, {fullSizePhoto, 120}, {adjustmentData, 1}},
                          100,
                          120,
                          220},
        ExpectedBytesCase{"editedPhotoWithAlternate",
                          image,
                          none,
                          {{photo, 100}, {alternatePhoto, 30}, {fullSizePhoto, 120}},
                          130,
                          120,
                          250},
        ExpectedBytesCase{"photoWithAdjustmentsOnly",
                          image,
                          none,
                          {{photo, 100}, {adjustmentData, 1}},
                          100,
                          100,
                          100},
        ExpectedBytesCase{"videoWithFullSizeVideo",
                          movie,
                          none,
                          {{video, 1000}, {adjustmentData, 1}, {fullSizeVideo, 900}},
                          1000,
                          900,
                          1900},
        ExpectedBytesCase{"videoNeedingRender",
                          movie,
                          none,
                          {{video, 1000}, {adjustmentData, 1}},
                          1000,
                          1000,
                          2000},
        ExpectedBytesCase{
            "livePhoto", image, live, {{photo, 100}, {pairedVideo, 50}}, 150, 150, 150},
        ExpectedBytesCase{"pairedVideoOfANonLiveAsset",
                          image,
                          none,
                          {{photo, 100}, {pairedVideo, 50}},
                          100,
                          100,
                          100},
        ExpectedBytesCase{"editedLiveWithoutFullSizePairedVideo",
                          image,
                          live,
                          {{photo, 100}, {fullSizePhoto, 120}, {pairedVideo, 50}},
                          150,
                          170,
                          270},
        ExpectedBytesCase{
            "editedLiveWithFullSizePairedVideo",
            image,
            live,
            {{photo, 100}, {fullSizePhoto, 120}, {pairedVideo, 50}, {fullSizePairedVideo, 60}},
            150,
            180,
            330},
        ExpectedBytesCase{"fullSizePairedVideoWithoutEdit",
                          image,
                          live,
                          {{photo, 100}, {pairedVideo, 50}, {fullSizePairedVideo, 60}},
                          150,
                          150,
                          150},
        ExpectedBytesCase{"editedLiveWithoutPairedVideo",
                          image,
                          live,
                          {{photo, 100}, {fullSizePhoto, 120}},
                          100,
                          120,
                          220}),
    [](const testing::TestParamInfo<ExpectedBytesCase>& param) { return param.param.name; });

} // namespace
} // namespace harbory
