/*
 * Builds asset-to-album-title maps from small JSON catalogs and compares them with exact expected
 * lists. Each test writes a catalog, opens it as a CatalogLibrary and hands that to buildAlbumMap,
 * so catalog reading and map building are exercised together. ElementsAre also pins the order of
 * the titles.
 */
#include "engine/AlbumMap.h"

#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace harbory {
namespace {

using nlohmann::json;
using testing::ElementsAre;

// The title is a json value, not a string, so a test can pass nullptr and get a null title,
// distinct from an empty one.
json album(json title, int subtype, std::vector<std::string> assets) {
    return {{"title", std::move(title)}, {"subtype", subtype}, {"assets", std::move(assets)}};
}

TEST(AlbumMapTest, CollectsTitlesOfRegularAndSyncedAlbumsOncePerAsset) {
    test::CatalogFolder folder;
    // Asset a is listed twice in one Paris album, and b is in two albums of that name; each still
    // gets the title once.
    folder.writeCatalog(
        {{"assets",
          {{{"id", "a"}},
           {{"id", "b"}},
           {{"id", "c"}},
           {{"id", "h"}, {"hidden", true}},
           {{"id", "lonely"}}}},
         {"albums",
          {album("Paris", 2, {"a", "b", "a", "unknown"}), album("Trips", 5, {"b", "h"}),
           album("", 2, {"c", "lonely"}), album(nullptr, 2, {"c", "lonely"}),
           json{{"subtype", 2}, {"assets", {"lonely"}}}, album("Favorites", 203, {"c", "lonely"}),
           album("Paris", 2, {"b", "c"}), album("Zoo", 2, {"a"})}}});
    CatalogLibrary library(folder.catalogPath());

    AlbumMap map = buildAlbumMap(library);
    // Checked before the subscripts below, since subscripting a map adds an entry for an absent
    // key.
    EXPECT_EQ(map.size(), 4u);
    EXPECT_THAT(map["a"], ElementsAre("Paris", "Zoo"));
    EXPECT_THAT(map["b"], ElementsAre("Paris", "Trips"));
    EXPECT_THAT(map["c"], ElementsAre("Paris"));
    EXPECT_THAT(map["h"], ElementsAre("Trips")) << "hidden assets count";
    EXPECT_EQ(map.count("lonely"), 0u) << "untitled, empty-titled and smart albums give nothing";
    EXPECT_EQ(map.count("unknown"), 0u);
}

TEST(AlbumMapTest, KeepsTitlesAsTheLibraryGivesThem) {
    test::CatalogFolder folder;
    folder.writeCatalog(
        {{"assets", {{{"id", "a"}}}},
         {"albums",
          {album("Été / 2023: \"best\"", 2, {"a"}), album("été / 2023: \"best\"", 2, {"a"})}}});
    CatalogLibrary library(folder.catalogPath());
    EXPECT_THAT(buildAlbumMap(library)["a"],
                ElementsAre("Été / 2023: \"best\"", "été / 2023: \"best\""));
}

TEST(AlbumMapTest, NoAlbumsGiveAnEmptyMap) {
    test::CatalogFolder folder;
    folder.writeCatalog({{"assets", {{{"id", "a"}}}}});
    CatalogLibrary library(folder.catalogPath());
    EXPECT_TRUE(buildAlbumMap(library).empty());
}

} // namespace
} // namespace harbory
