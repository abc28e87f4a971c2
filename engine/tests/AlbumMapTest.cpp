/*
 * Checks which album titles buildAlbumMap gathers for each asset, and how the resulting map
 * answers lookups. Most tests write a small JSON catalog, open it as a CatalogLibrary and build
 * the map from that; the last one fills an AlbumMap directly, so it exercises the map without a
 * library.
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

// The title is a json value rather than a string so that a test can pass nullptr for a null title.
// An album with no title key at all has to be written out by hand.
json album(json title, int subtype, std::vector<std::string> assets) {
    return {{"title", std::move(title)}, {"subtype", subtype}, {"assets", std::move(assets)}};
}

TEST(AlbumMapTest, CollectsTitlesOfRegularAndSyncedAlbumsOncePerAsset) {
    test::CatalogFolder folder;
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
    // The entries are a, b, c and h. Paris lists a twice, and two albums named Paris both hold b,
    // yet each asset gets the title once.
    EXPECT_EQ(map.size(), 4u);
    EXPECT_THAT(map.titlesOf("a"), ElementsAre("Paris", "Zoo"));
    EXPECT_THAT(map.titlesOf("b"), ElementsAre("Paris", "Trips"));
    EXPECT_THAT(map.titlesOf("c"), ElementsAre("Paris"));
    EXPECT_THAT(map.titlesOf("h"), ElementsAre("Trips")) << "hidden assets count";
    EXPECT_FALSE(map.contains("lonely")) << "untitled, empty-titled and smart albums give nothing";
    EXPECT_FALSE(map.contains("unknown"));
    EXPECT_TRUE(map.titlesOf("unknown").empty());
}

TEST(AlbumMapTest, AssetsAlreadyArchivedGetNoEntry) {
    test::CatalogFolder folder;
    folder.writeCatalog({{"assets", {{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}},
                         {"albums", {album("Paris", 2, {"a", "b"}), album("Zoo", 2, {"b", "c"})}}});
    CatalogLibrary library(folder.catalogPath());

    // Passes b and c as already archived. Paris still counts for a, while Zoo, which holds only
    // those two, adds nothing.
    const AlbumMap map = buildAlbumMap(library, IdentifierSet{"b", "c"});
    EXPECT_EQ(map.size(), 1u);
    EXPECT_THAT(map.titlesOf("a"), ElementsAre("Paris"));
    EXPECT_FALSE(map.contains("b"));
    EXPECT_TRUE(buildAlbumMap(library, IdentifierSet{"a", "b", "c"}).empty());
}

TEST(AlbumMapTest, KeepsTitlesAsTheLibraryGivesThem) {
    test::CatalogFolder folder;
    folder.writeCatalog(
        {{"assets", {{{"id", "a"}}}},
         {"albums",
          {album("Été / 2023: \"best\"", 2, {"a"}), album("été / 2023: \"best\"", 2, {"a"})}}});
    CatalogLibrary library(folder.catalogPath());
    // The two titles differ only in the case of their first letter and must stay separate, with
    // slash, colon and quotes unaltered.
    EXPECT_THAT(buildAlbumMap(library).titlesOf("a"),
                ElementsAre("Été / 2023: \"best\"", "été / 2023: \"best\""));
}

TEST(AlbumMapTest, NoAlbumsGiveAnEmptyMap) {
    test::CatalogFolder folder;
    folder.writeCatalog({{"assets", {{{"id", "a"}}}}});
    CatalogLibrary library(folder.catalogPath());
    EXPECT_TRUE(buildAlbumMap(library).empty());
}

TEST(AlbumMapTest, AMapWrittenOutFindsEachIdentifierExactly) {
    // Five rows give four entries: the second row for "a" is dropped and the first one wins. The
    // repeated "Trips" collapses, and titles keep their given order instead of being sorted. An
    // empty identifier is a key like the others.
    const AlbumMap map{{"b", {"Trips", "Paris", "Trips"}},
                       {"a", {"Paris"}},
                       {"ab", {"Zoo"}},
                       {"a", {"Ignored"}},
                       {"", {"Empty"}}};
    EXPECT_EQ(map.size(), 4u);
    EXPECT_THAT(map.titlesOf("a"), ElementsAre("Paris"));
    EXPECT_THAT(map.titlesOf("ab"), ElementsAre("Zoo"));
    EXPECT_THAT(map.titlesOf("b"), ElementsAre("Trips", "Paris"));
    EXPECT_THAT(map.titlesOf(""), ElementsAre("Empty"));
    // Near misses of existing keys, differing by case, an extra letter or a space, must not match.
    for (const char* absent : {"A", "aa", "c", " a", "b "}) {
        EXPECT_FALSE(map.contains(absent)) << absent;
        EXPECT_TRUE(map.titlesOf(absent).empty()) << absent;
    }
}

} // namespace
} // namespace harbory
