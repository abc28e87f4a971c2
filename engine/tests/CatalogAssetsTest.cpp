/*
 * Checks the in-memory store of catalog assets directly, without loading a catalog file. Rows go
 * in through add as an asset, its resource inputs and an optional render source, and come out as
 * newly made objects through at or a sorted fetch. recordOf leads from such an object back to its
 * catalog record, where the resources, real file paths and download behaviour are read. One test
 * covers how texts are stored, the other how long the objects live and which of them are the same.
 */
#include "engine/photos/CatalogAssets.h"

#include "engine/photos/PhotoLibrary.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harbory {
namespace {

// Every resource made here has the same type identifier, even the .MOV one; the kind, file size
// and download behaviour stay at their defaults until a test sets them.
CatalogResourceInput resourceInput(std::string filename, std::string catalogPath,
                                   std::string file) {
    CatalogResourceInput input;
    input.facts.originalFilename = std::move(filename);
    input.facts.uniformTypeIdentifier = "public.jpeg";
    input.catalogPath = std::move(catalogPath);
    input.file = std::move(file);
    return input;
}

// The rows keep their texts in shared buffers of a fixed size: texts of every length, the
// empty one and one longer than a buffer included, must come back whole and in their places.
TEST(CatalogAssetsTest, TextsOfEveryLengthComeBackWhole) {
    auto assets = std::make_shared<CatalogAssets>("/lib");
    std::vector<std::string> identifiers;
    for (int i = 0; i < 3000; ++i) {
        // The leading number keeps the identifiers distinct although the run of x's repeats every
        // 700 entries: entry 7 is "7" and seven x's, entry 707 is "707" and seven x's.
        identifiers.push_back(std::to_string(i) +
                              std::string(static_cast<std::size_t>(i % 700), 'x'));
    }
    // 3 << 20 is 3,145,728 characters. Rows before and after this one are read back too, so a long
    // text that shifted its neighbours would show.
    identifiers[1000] = std::string(3 << 20, 'L');
    for (const std::string& identifier : identifiers) {
        PhotoAsset asset;
        asset.localIdentifier = identifier;
        // Identifiers are distinct, so only entry 7 gets the empty file name. The file is the
        // folder followed by the catalog's path, the plain case. Both asset and resource end with
        // each pass, so rows cannot lean on them later.
        const CatalogResourceInput resource = resourceInput(
            identifier == identifiers[7] ? "" : identifier + ".jpg",
            "blobs/" + identifier.substr(0, 8), "/lib/blobs/" + identifier.substr(0, 8));
        assets->add(asset, {&resource, 1}, nullptr);
    }
    ASSERT_EQ(assets->count(), identifiers.size());
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        ASSERT_EQ(assets->identifier(i), identifiers[i]) << i;
        const AssetPtr asset = assets->at(i);
        ASSERT_EQ(asset->localIdentifier, identifiers[i]) << i;
        const ResourceList& resources = CatalogAssets::recordOf(*asset)->resources();
        ASSERT_EQ(resources.size(), 1u);
        EXPECT_EQ(resources[0]->originalFilename, i == 7 ? "" : identifiers[i] + ".jpg") << i;
        EXPECT_EQ(CatalogAssets::recordOf(*resources[0])->file(),
                  "/lib/blobs/" + identifiers[i].substr(0, 8))
            << i;
    }
}

// Objects are made when asked for, each fetch anew; what was handed out keeps describing the
// catalog after the catalog itself is let go of (a reload replaces it while a run goes on).
TEST(CatalogAssetsTest, ObjectsMadeWhenAskedForOutliveTheirCatalog) {
    AssetFetchResult byCreation;
    {
        // The folder ends in a slash here and not in the test above; the file must still come back
        // as "/lib/a/1.mov", with one slash.
        auto assets = std::make_shared<CatalogAssets>("/lib/");
        PhotoAsset first;
        first.localIdentifier = "late";
        first.creationDate = 20.5;
        first.modificationDate = 1;
        first.pixelWidth = 4032;
        first.pixelHeight = 3024;
        first.location = GeoLocation{48.8584, -2.2945};
        first.mediaType = MediaType::video;
        first.mediaSubtypes = {MediaSubtype::livePhoto};
        first.isFavorite = true;
        std::vector<CatalogResourceInput> resources = {
            resourceInput("IMG_1.MOV", "a/1.mov", "/lib/a/1.mov"),
            // Not simply the folder and the catalog's path: kept as it is.
            resourceInput("IMG_1.JPG", "b/../a/1.jpg", "/lib/a/1.jpg"),
        };
        resources[0].facts.type = ResourceType::pairedVideo;
        // A size of zero is set here and none on the second resource; they must come back as 0 and
        // nullopt.
        resources[0].facts.fileSize = 0;
        resources[1].facts.isRaw = true;
        resources[1].download =
            std::make_shared<const TransferBehaviour>(TransferBehaviour{5, 0, 2, false, "offline"});
        assets->add(first, resources, nullptr);
        PhotoAsset undated;
        undated.localIdentifier = "undated";
        undated.isHidden = true;
        auto render = std::make_shared<const RenderSource>(RenderSource{"/lib/r.mov", "r.mov", {}});
        assets->add(undated, {}, render);
        // Only this result leaves the block. The shared pointer to the catalog ends at the brace,
        // so the result itself must keep alive whatever at needs below.
        byCreation = assets->sorted(AssetSortOrder::creationDateAscending);
    }

    ASSERT_EQ(byCreation.count(), 2u);
    // Added second, yet first in ascending order: an asset without a creation date sorts before a
    // dated one.
    const AssetPtr undated = byCreation.at(0);
    EXPECT_EQ(undated->localIdentifier, "undated");
    EXPECT_EQ(undated->creationDate, std::nullopt);
    EXPECT_EQ(undated->modificationDate, std::nullopt);
    EXPECT_FALSE(undated->location);
    EXPECT_TRUE(undated->isHidden);
    const CatalogAsset* undatedRecord = CatalogAssets::recordOf(*undated);
    ASSERT_NE(undatedRecord, nullptr);
    EXPECT_TRUE(undatedRecord->resources().empty());
    ASSERT_NE(undatedRecord->render(), nullptr);
    EXPECT_EQ(undatedRecord->render()->catalogPath, "r.mov");

    const AssetPtr late = byCreation.at(1);
    EXPECT_EQ(late->creationDate, 20.5);
    EXPECT_EQ(late->modificationDate, 1.0);
    EXPECT_EQ(late->pixelWidth, 4032);
    EXPECT_EQ(late->pixelHeight, 3024);
    EXPECT_EQ(late->location, (GeoLocation{48.8584, -2.2945}));
    EXPECT_TRUE(late->isVideo());
    EXPECT_TRUE(late->isLivePhoto());
    EXPECT_TRUE(late->isFavorite);
    EXPECT_FALSE(late->isHidden);
    const CatalogAsset* lateRecord = CatalogAssets::recordOf(*late);
    ASSERT_NE(lateRecord, nullptr);
    EXPECT_EQ(lateRecord->render(), nullptr);
    // One asset object answers the very same resources each time; another object of the same
    // asset has resources of its own with the same facts.
    const ResourceList& resources = lateRecord->resources();
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(lateRecord->resources()[1], resources[1]);
    const AssetPtr again = byCreation.at(1);
    EXPECT_NE(again, late);
    EXPECT_NE(CatalogAssets::recordOf(*again)->resources()[1], resources[1]);

    EXPECT_EQ(resources[0]->type, ResourceType::pairedVideo);
    EXPECT_EQ(resources[0]->fileSize, 0);
    EXPECT_EQ(resources[1]->fileSize, std::nullopt);
    EXPECT_TRUE(resources[1]->isRaw);
    EXPECT_EQ(resources[1]->uniformTypeIdentifier, "public.jpeg");
    const CatalogResource* video = CatalogAssets::recordOf(*resources[0]);
    const CatalogResource* photo = CatalogAssets::recordOf(*resources[1]);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(video->file(), "/lib/a/1.mov");
    EXPECT_EQ(photo->file(), "/lib/a/1.jpg");
    EXPECT_EQ(photo->catalogPath(), "b/../a/1.jpg");
    EXPECT_EQ(photo->assetIdentifier(), "late");
    EXPECT_EQ(video->index(), 0u);
    EXPECT_EQ(photo->index(), 1u);
    // The video was given no download behaviour and answers the default message; the photo answers
    // its own.
    EXPECT_EQ(video->downloadBehaviour().errorMessage, catalogDownloadError);
    EXPECT_EQ(photo->downloadBehaviour().latencyMs, 5);
    EXPECT_EQ(photo->downloadBehaviour().errorMessage, "offline");

    // An object no catalog made has no record.
    EXPECT_EQ(CatalogAssets::recordOf(PhotoAsset{}), nullptr);
    EXPECT_EQ(CatalogAssets::recordOf(AssetResource{}), nullptr);
}

} // namespace
} // namespace harbory
