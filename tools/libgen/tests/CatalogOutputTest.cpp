/*
 * Runs the generator into temporary folders and checks the catalog it writes against the files
 * beside it. Most tests generate a library with chosen arguments, read the catalog back as JSON
 * and hand it to expectSoundCatalog() for the rules that hold for any library, then add checks of
 * their own. The clips folder is both an input and the yardstick: a movie in the output must match
 * one of its files byte for byte. The demo test counts features over all assets and albums, and
 * the last test looks at parsed options alone.
 */
#include "LibgenTestSupport.h"
#include "tools/libgen/GeneratorError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace harbory::libgen::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

bool hasType(const Json& asset, int type) {
    for (const auto& resource : asset["resources"]) {
        if (resource["type"] == type) {
            return true;
        }
    }
    return false;
}

// The pointer refers into `asset` and lives only as long as it does. It is null when no resource
// has the type, so callers test hasType() first.
const Json* firstOfType(const Json& asset, int type) {
    for (const auto& resource : asset["resources"]) {
        if (resource["type"] == type) {
            return &resource;
        }
    }
    return nullptr;
}

// Whole file contents serve as set keys, so a generated movie can be recognised whatever name it
// was given.
std::set<std::string> clipContents() {
    std::set<std::string> contents;
    for (const auto& entry : fs::directory_iterator(clipsFolder())) {
        contents.insert(readBytes(entry.path()));
    }
    return contents;
}

// What the engine relies on in every generated catalog: files inside the library with the
// declared sizes, pictures of exactly the declared pixel size, movies that are real clips, a
// render exactly where the engine will ask for one, albums naming known assets.
void expectSoundCatalog(const fs::path& folder, const Json& catalog) {
    const auto clips = clipContents();
    std::set<std::string> ids;
    for (const auto& asset : catalog["assets"]) {
        const std::string id = asset["id"];
        SCOPED_TRACE(id);
        // The set does two jobs: a failed insert reveals a duplicate id here, and the complete set
        // is what the album members are looked up in below.
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id";
        const std::pair<int, int> size{asset["pixelWidth"].get<int>(),
                                       asset["pixelHeight"].get<int>()};
        EXPECT_GT(size.first, 0);
        EXPECT_GT(size.second, 0);
        // An ASSERT in a helper leaves only the helper, not the calling test. It is needed here
        // because resources[0] is read further down.
        ASSERT_FALSE(asset["resources"].empty());
        for (const auto& resource : asset["resources"]) {
            const std::string file = resource["file"];
            SCOPED_TRACE(file);
            const fs::path relative(file);
            EXPECT_TRUE(relative.is_relative());
            // Refuses two dots anywhere in the text, which is stricter than refusing a
            // parent-folder step: "a..b" would fail too.
            EXPECT_EQ(file.find(".."), std::string::npos);
            auto bytes = readBytes(folder / relative);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(resource["fileSize"], bytes.size());
            const std::string uti = resource["uti"];
            // The pixel size is declared once per asset, so every JPEG or PNG among its resources,
            // edited ones included, must have that same size.
            if (uti == "public.jpeg") {
                EXPECT_EQ(jpegSize(bytes), size);
            } else if (uti == "public.png") {
                EXPECT_EQ(pngSize(bytes), size);
            } else if (uti == "com.adobe.raw-image") {
                // The length is given because the literal holds a zero byte; without it the string
                // would end after three characters and the comparison would fail.
                EXPECT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
            } else if (uti == "com.apple.quicktime-movie" || uti == "public.mpeg-4") {
                EXPECT_TRUE(clips.contains(bytes));
            } else {
                // What is left can only be the XML resource of type 7, so a new uti fails here
                // until it gets a branch of its own.
                EXPECT_EQ(uti, "public.xml");
                EXPECT_EQ(resource["type"], 7);
            }
        }

        const bool isVideo = asset["mediaType"] == 2;
        // The order of resources matters: the first one must be the primary, type 2 for a video
        // and 1 for anything else.
        EXPECT_EQ(asset["resources"][0]["type"], isVideo ? 2 : 1);
        if (asset["mediaSubtypes"] == 8) {
            EXPECT_TRUE(hasType(asset, 9));
        }
        // A video with types 2 and 7 must have a render, while one with 2, 6 and 7 must not,
        // because type 6 already supplies the movie. The equality below checks both directions, so
        // a needless render fails as well.
        const bool needsRender = isVideo && hasType(asset, 7) && !hasType(asset, 6);
        EXPECT_EQ(asset.contains("render"), needsRender);
        if (needsRender) {
            EXPECT_TRUE(clips.contains(readBytes(folder / std::string(asset["render"]["file"]))));
        }
    }
    // Runs after the asset loop because an album may name any asset, and `ids` is complete only
    // now.
    for (const auto& album : catalog["albums"]) {
        for (const auto& member : album["assets"]) {
            EXPECT_TRUE(ids.contains(member)) << member;
        }
    }
}

// The shares add up to 100 and cover six kinds, so the shared checks meet JPEG, raw, movie,
// sidecar and render entries in one run.
TEST(CatalogOutputTest, EveryKindOfAssetIsSound) {
    TempDir dir;
    generate(dir.path(), {"--assets", "60", "--seed", "3", "--photo-size", "small", "--mix",
                          "photos=30,videos=10,live=20,raw=15,edited=15,editedvideos=10", "--clips",
                          clipsFolder().string()});
    auto catalog = readCatalog(dir.path());
    EXPECT_EQ(catalog["assets"].size(), 60u);
    expectSoundCatalog(dir.path(), catalog);
    // A leftover temporary file would mean that the catalog was not moved to its final name.
    EXPECT_FALSE(fs::exists(dir / "library.json.tmp"));
}

TEST(CatalogOutputTest, OddPictureSizesAreExact) {
    // JPEG codes 8x8 or 16x16 blocks: a size that is no multiple of them must still be stored
    // exactly, or the engine's resolution check fails every copy.
    TempDir dir;
    // 333 is 41 x 8 + 5 and 217 is 27 x 8 + 1, so neither side fits whole blocks. The single mix
    // entry gives all 12 assets to photos, so no clips are needed.
    generate(dir.path(), {"--assets", "12", "--photo-size", "333x217", "--mix", "photos=1"});
    auto catalog = readCatalog(dir.path());
    ASSERT_EQ(catalog["assets"].size(), 12u);
    expectSoundCatalog(dir.path(), catalog);
    for (const auto& asset : catalog["assets"]) {
        EXPECT_EQ(asset["pixelWidth"], 333);
        EXPECT_EQ(asset["pixelHeight"], 217);
    }
}

// The shares are percentages of 40 assets: 50 gives 20 photos, 20 gives 8 videos and 30 gives 12
// live ones. Exact equality means the kinds are allotted by count and not drawn at random.
TEST(CatalogOutputTest, KindCountsFollowTheMixExactly) {
    TempDir dir;
    generate(dir.path(), {"--assets", "40", "--photo-size", "small", "--mix",
                          "photos=50,videos=20,live=30", "--clips", clipsFolder().string()});
    int photos = 0;
    int videos = 0;
    int live = 0;
    auto catalog = readCatalog(dir.path());
    for (const auto& asset : catalog["assets"]) {
        if (asset["mediaType"] == 2) {
            ++videos;
        } else if (asset["mediaSubtypes"] == 8) {
            ++live;
        } else {
            ++photos;
        }
    }
    EXPECT_EQ(photos, 20);
    EXPECT_EQ(videos, 8);
    EXPECT_EQ(live, 12);
}

TEST(CatalogOutputTest, SameSeedGivesTheSameBytes) {
    TempDir first;
    TempDir second;
    TempDir other;
    // No seed is named, so the first two runs use the default one, and the third differs from them
    // only by its added --seed.
    const std::vector<std::string> args = {
        "--assets",     "30",
        "--photo-size", "small",
        "--clips",      clipsFolder().string(),
        "--mix",        "photos=40,videos=20,live=20,raw=10,edited=10"};
    generate(first.path(), args);
    generate(second.path(), args);
    auto otherArgs = args;
    otherArgs.insert(otherArgs.end(), {"--seed", "2"});
    generate(other.path(), otherArgs);

    auto contents = treeContents(first.path());
    // Compares the relative names and the bytes of all files at once, so an extra or missing file
    // fails too.
    EXPECT_EQ(contents, treeContents(second.path()));
    EXPECT_NE(contents.at("library.json"), treeContents(other.path()).at("library.json"));
}

TEST(CatalogOutputTest, WithoutClipsMovieAssetsAreLeftOutAndSaid) {
    TempDir dir;
    auto log = generate(dir.path(), {"--assets", "50", "--photo-size", "small", "--mix",
                                     "photos=50,videos=20,live=20,editedvideos=10"});
    // The three movie kinds hold 20 + 20 + 10 = 50 percent of 50 assets, which is the 25 left out.
    // They are not replaced by photos, so the catalog shrinks to the other 25.
    EXPECT_NE(log.find("left out 25 assets"), std::string::npos) << log;
    auto catalog = readCatalog(dir.path());
    EXPECT_EQ(catalog["assets"].size(), 25u);
    for (const auto& asset : catalog["assets"]) {
        EXPECT_EQ(asset["mediaType"], 1);
        EXPECT_EQ(asset["mediaSubtypes"], 0);
    }
    expectSoundCatalog(dir.path(), catalog);
}

TEST(CatalogOutputTest, ClipThatIsNoMovieStopsBeforeWritingAnything) {
    TempDir dir;
    fs::create_directory(dir / "clips");
    // The extension passes the loader's filter, so it is the probing of the content that has to
    // reject this file.
    harbory::test::writeFile(dir / "clips" / "broken.mov", "not a movie at all");
    EXPECT_THROW(generate(dir / "out", {"--clips", (dir / "clips").string()}), GeneratorError);
    // The output folder did not exist before the run, so its absence shows that the clips are
    // loaded before the output is prepared.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The demo library must show every behaviour the demo walks through.
TEST(CatalogOutputTest, DemoPresetHasEveryFeature) {
    TempDir dir;
    // Small pictures keep the test fast; the features do not depend on the sizes.
    generate(dir.path(),
             {"--preset", "demo", "--photo-size", "small", "--clips", clipsFolder().string()});
    auto catalog = readCatalog(dir.path());
    const auto& assets = catalog["assets"];
    EXPECT_EQ(assets.size(), 200u);
    expectSoundCatalog(dir.path(), catalog);

    int videos = 0, live = 0, rawPairs = 0, rawOnly = 0, editedPhotos = 0, renders = 0,
        fullSizeVideos = 0, editedLive = 0, undated = 0, withoutAnyDate = 0, hidden = 0,
        favourites = 0, located = 0, failTwice = 0, failAlways = 0, slow = 0;
    std::set<int> years;
    std::set<std::pair<int, int>> photoSizes;
    std::map<std::pair<long, std::string>, std::set<std::string>> idsByNameAndSecond;
    for (const auto& asset : assets) {
        const auto& primary = asset["resources"][0];
        // Each comparison adds 0 or 1, and one asset may raise several counters.
        videos += asset["mediaType"] == 2;
        live += asset["mediaSubtypes"] == 8;
        // The left side guards the right: firstOfType() is dereferenced only once the type is
        // known to be present.
        rawPairs += hasType(asset, 4) && firstOfType(asset, 4)->at("uti") == "com.adobe.raw-image";
        rawOnly += primary["uti"] == "com.adobe.raw-image";
        editedPhotos += asset["mediaType"] == 1 && hasType(asset, 5);
        renders += asset.contains("render");
        fullSizeVideos += hasType(asset, 6);
        editedLive += hasType(asset, 10);
        hidden += asset["hidden"] == true;
        favourites += asset["favorite"] == true;
        located += !asset["location"].is_null();
        if (asset["creationDate"].is_null()) {
            ++undated;
            // Counted inside the undated branch, so these assets are a subset of `undated`.
            withoutAnyDate += asset["modificationDate"].is_null();
        } else {
            double date = asset["creationDate"];
            // Divides by the mean Gregorian year, so 1600000000 gives 50.7, cut to 50, hence 2020.
            // A date close to New Year may fall in the neighbouring year, which is harmless
            // because only the number of distinct years is checked.
            years.insert(static_cast<int>(date / (365.2425 * 86400)) + 1970);
            // Two assets collide when they share the original file name and the whole second of
            // creation, so the fraction is dropped before the key is built.
            std::pair<long, std::string> key{static_cast<long>(std::floor(date)),
                                             primary["originalFilename"].get<std::string>()};
            idsByNameAndSecond[key].insert(asset["id"].get<std::string>());
        }
        if (asset["mediaType"] == 1) {
            photoSizes.emplace(asset["pixelWidth"].get<int>(), asset["pixelHeight"].get<int>());
        }
        for (const auto& resource : asset["resources"]) {
            if (!resource.contains("download")) {
                continue;
            }
            const auto& download = resource["download"];
            // value() supplies the default for an absent key, so a download block that sets only
            // some of the settings can be read without a test for each.
            failTwice += download.value("failTimes", 0) == 2;
            failAlways += download.value("failAlways", false);
            slow += download.value("latencyMs", 0) > 0 && download.value("bytesPerSecond", 0) > 0;
        }
    }
    EXPECT_GE(videos, 5);
    EXPECT_GE(live, 5);
    EXPECT_GE(rawPairs, 3);
    EXPECT_EQ(rawOnly, 1);
    EXPECT_GE(editedPhotos, 3);
    EXPECT_GE(renders, 1);
    EXPECT_EQ(fullSizeVideos, 1);
    EXPECT_EQ(editedLive, 1);
    EXPECT_GE(undated, 3);
    EXPECT_GE(withoutAnyDate, 1);
    EXPECT_GE(hidden, 3);
    EXPECT_GE(favourites, 5);
    EXPECT_GE(located, 20);
    EXPECT_EQ(failTwice, 1);
    EXPECT_EQ(failAlways, 1);
    EXPECT_GE(slow, 3);
    EXPECT_GE(years.size(), 4u);
    EXPECT_GE(photoSizes.size(), 2u);

    int collisions = 0;
    for (const auto& [key, ids] : idsByNameAndSecond) {
        // Exactly one key may hold two ids and none may hold three, so the mix cannot add
        // accidental collisions to the planned one.
        collisions += ids.size() == 2;
        EXPECT_LE(ids.size(), 2u) << key.second;
    }
    EXPECT_EQ(collisions, 1);

    bool untitled = false, repeated = false, synced = false, otherKind = false;
    int regularTitled = 0;
    for (const auto& album : catalog["albums"]) {
        std::vector<std::string> members = album["assets"];
        std::set<std::string> distinct(members.begin(), members.end());
        // A set drops repeats: members A, B, A give 3 entries but 2 distinct ones, which marks the
        // album as repeating.
        repeated = repeated || distinct.size() < members.size();
        // Untitled means a null title. An empty string counts neither here nor in `regularTitled`.
        untitled = untitled || (album["title"].is_null() && album["subtype"] == 2);
        synced = synced || album["subtype"] == 5;
        otherKind = otherKind || (album["subtype"] != 2 && album["subtype"] != 5);
        regularTitled += album["subtype"] == 2 && album["title"].is_string() &&
                         !album["title"].get<std::string>().empty();
    }
    EXPECT_TRUE(untitled);
    EXPECT_TRUE(repeated);
    EXPECT_TRUE(synced);
    EXPECT_TRUE(otherKind);
    EXPECT_GE(regularTitled, 2);
}

TEST(CatalogOutputTest, DemoKeepsSeveralPictureSizesByDefault) {
    // No --photo-size is passed, unlike in the test above, so the preset's own sizes stay in
    // place. Collecting them in a set makes the check count different sizes rather than entries.
    auto options = parseArguments({"--out", "x", "--preset", "demo"});
    std::set<std::pair<int, int>> sizes;
    for (const auto& size : options.photoSizes) {
        sizes.insert({size.width, size.height});
    }
    EXPECT_GE(sizes.size(), 4u);
}

} // namespace
} // namespace harbory::libgen::test
