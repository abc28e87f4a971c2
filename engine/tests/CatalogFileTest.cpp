/*
 * Writes catalogs as JSON into a CatalogFolder, loads them with CatalogFile::load and compares the
 * result with what the text said. Files, links and folders that a catalog names are made before
 * the load, because load itself checks them. Accepted catalogs are inspected through their assets
 * and albums, with record leading from a public object to the catalog's own data; refused ones go
 * through loadError, which hands back the message. Several tests load the same content twice, once
 * in a form that takes the fast reader and once with a repeated key that takes the full one. The
 * table of BadCatalog entries at the end pairs one mistake each with the message it must give.
 */
#include "engine/photos/CatalogFile.h"

#include "engine/photos/CatalogError.h"
#include "engine/tests/CatalogTestSupport.h"

#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>

namespace harbory {
namespace {

using nlohmann::json;
using test::CatalogFolder;
using test::resourceJson;
using testing::HasSubstr;

// The catalog's record behind a library object the catalog made.
template <class Object> const auto& record(const Object& object) {
    // The argument's type picks the recordOf overload, so one helper serves assets, resources and
    // albums. It returns a reference, so callers keep the library object in a variable while they
    // use the record.
    const auto* found = CatalogFile::recordOf(object);
    if (found == nullptr) {
        // Throwing makes googletest report a failed test, where following a null pointer would end
        // the whole run.
        throw std::logic_error("the object has no catalog record");
    }
    return *found;
}

// The error text of loading `folder`'s catalog; fails the test when it loads.
std::string loadError(const CatalogFolder& folder) {
    try {
        CatalogFile::load(folder.catalogPath());
    } catch (const CatalogError& error) {
        // Only CatalogError counts as a refusal. Any other exception leaves this function and
        // fails the test that called it.
        return error.what();
    }
    // ADD_FAILURE does not stop the test, so a value must still be returned; the empty text then
    // fails the caller's search for a message as well.
    ADD_FAILURE() << "the catalog loaded";
    return {};
}

// A FIFO at the catalog's path is refused at once instead of waiting for a writer.
TEST(CatalogFileTest, FifoInPlaceOfTheCatalogIsRefusedWithoutWaiting) {
    CatalogFolder folder;
    ASSERT_EQ(::mkfifo(folder.catalogPath().c_str(), 0644), 0);
    // std::launch::async forces a thread of its own. Under the default policy the call could be
    // deferred, and wait_for would then answer "deferred" at once without anything having run. The
    // lambda uses folder by reference, which holds because loading is declared later and so is
    // destroyed first.
    auto loading = std::async(std::launch::async, [&] { return loadError(folder); });
    // Only a guard against hanging the whole suite; not a timing assertion.
    if (loading.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // Unblocks the reader so the test can end.
        std::ofstream(folder.catalogPath()) << "{}";
        // FAIL returns from the test, and the destructor of a future made by std::async waits for
        // its thread. The FIFO must therefore have been opened for writing and closed before this
        // point, or the return itself would hang.
        FAIL() << "loading a FIFO catalog blocked";
    }
    // get hands over the message made on the other thread, so the text is checked only after
    // loading has ended.
    EXPECT_THAT(loading.get(), HasSubstr("it is not a regular file"));
}

TEST(CatalogFileTest, ReadsEveryFieldAndItsDefaults) {
    // The asset "full" sets the fields, while "bare" has nothing but an id and so shows the
    // defaults. A null modificationDate must read like an absent one.
    CatalogFolder folder;
    auto file = folder.blob("a.heic", "heic");
    folder.writeCatalog(
        {{"name", "Family"},
         {"authorization", 4},
         {"authorizationAfterRequest", 2},
         {"assets",
          {{{"id", "full"},
            {"creationDate", 1689431412.5},
            {"modificationDate", nullptr},
            {"mediaType", 2},
            {"mediaSubtypes", 8},
            {"pixelWidth", 4032},
            {"pixelHeight", 3024},
            {"hidden", true},
            {"favorite", true},
            {"location", {{"latitude", 48.8584}, {"longitude", 2.2945}}},
            {"resources",
             {{{"type", 1},
               {"originalFilename", "IMG_1.HEIC"},
               {"uti", "public.heic"},
               {"file", file},
               {"fileSize", 1834211},
               {"download", {{"latencyMs", 5}, {"bytesPerSecond", 100}, {"failTimes", 2}}}}}},
            {"render", {{"file", file}, {"failAlways", true}}}},
           {{"id", "bare"}}}}});
    // The numbers in the text come back as kinds: mediaType 2 is a video, mediaSubtypes 8 marks a
    // live photo, and resource type 1 is a photo.
    CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    EXPECT_EQ(catalog.name, "Family");
    EXPECT_EQ(catalog.authorization, 4);
    EXPECT_EQ(catalog.authorizationAfterRequest, 2);
    ASSERT_EQ(catalog.assets->count(), 2u);

    // The pointer is held for the rest of the test because full, its record and the resource are
    // all references reached through it.
    const AssetPtr fullAsset = catalog.assets->at(0);
    const PhotoAsset& full = *fullAsset;
    EXPECT_EQ(full.localIdentifier, "full");
    EXPECT_EQ(full.creationDate, 1689431412.5);
    EXPECT_EQ(full.modificationDate, std::nullopt);
    EXPECT_TRUE(full.isVideo());
    EXPECT_TRUE(full.isLivePhoto());
    EXPECT_EQ(full.pixelWidth, 4032);
    EXPECT_EQ(full.pixelHeight, 3024);
    EXPECT_TRUE(full.isHidden);
    EXPECT_TRUE(full.isFavorite);
    EXPECT_EQ(full.location, (GeoLocation{48.8584, 2.2945}));
    ASSERT_EQ(record(full).resources().size(), 1u);
    const AssetResource& resource = *record(full).resources()[0];
    EXPECT_EQ(resource.type, ResourceType::photo);
    EXPECT_EQ(resource.originalFilename, "IMG_1.HEIC");
    EXPECT_EQ(resource.uniformTypeIdentifier, "public.heic");
    EXPECT_EQ(resource.fileSize, 1834211);
    EXPECT_EQ(record(resource).downloadBehaviour().latencyMs, 5);
    EXPECT_EQ(record(resource).downloadBehaviour().bytesPerSecond, 100);
    EXPECT_EQ(record(resource).downloadBehaviour().failTimes, 2);
    // The download object gave three numbers and no message, so the message is the default one;
    // the render behaviour below has a different default.
    EXPECT_EQ(record(resource).downloadBehaviour().errorMessage,
              "The network connection was lost.");
    ASSERT_TRUE(record(full).render());
    EXPECT_TRUE(record(full).render()->behaviour.failAlways);
    EXPECT_EQ(record(full).render()->behaviour.errorMessage, "The video could not be rendered.");

    const AssetPtr bareAsset = catalog.assets->at(1);
    const PhotoAsset& bare = *bareAsset;
    EXPECT_EQ(bare.creationDate, std::nullopt);
    // A missing mediaType means image, not other, which is kept for numbers the format does not
    // list.
    EXPECT_EQ(bare.mediaType, MediaType::image);
    EXPECT_TRUE(bare.mediaSubtypes.empty());
    EXPECT_FALSE(bare.isHidden);
    EXPECT_FALSE(bare.location);
    EXPECT_TRUE(record(bare).resources().empty());
    EXPECT_FALSE(record(bare).render());
}

// The catalog's numbers become the engine's kinds in both of the reader's ways through a file:
// the fast one, and the full one that a repeated key leaves the file to. A number the format
// does not list is a kind the engine does not know, never a reason to refuse the catalog.
TEST(CatalogFileTest, NumbersBecomeKindsAndUnknownNumbersAreOtherKinds) {
    // The listed numbers run from 1 to 13; 0, 14 and -1 lie just outside that range or below zero
    // and must all become other. The position in this table is also the resource's position in the
    // first asset, which the loop at the end relies on.
    const std::vector<std::pair<std::int64_t, ResourceType>> resourceTypes{
        {1, ResourceType::photo},
        {2, ResourceType::video},
        {3, ResourceType::audio},
        {4, ResourceType::alternatePhoto},
        {5, ResourceType::fullSizePhoto},
        {6, ResourceType::fullSizeVideo},
        {7, ResourceType::adjustmentData},
        {8, ResourceType::adjustmentBasePhoto},
        {9, ResourceType::pairedVideo},
        {10, ResourceType::fullSizePairedVideo},
        {11, ResourceType::adjustmentBasePairedVideo},
        {12, ResourceType::adjustmentBaseVideo},
        {13, ResourceType::photoProxy},
        {0, ResourceType::other},
        {14, ResourceType::other},
        {-1, ResourceType::other},
    };
    // The two inputs are json rather than integers so that a null can stand for "leave the field
    // out".
    struct AssetCase {
        json mediaType;
        json mediaSubtypes;
        MediaType expectedType;
        bool live;
    };
    // Subtypes are bits, and 8 is the one for a live photo: 9 is 8 + 1 and counts, 7 is 4 + 2 + 1
    // and does not, nor does 1024. The bit alone decides isLivePhoto, so even the audio case with
    // 9 answers true.
    const std::vector<AssetCase> assetCases{
        {1, 0, MediaType::image, false},    {2, 8, MediaType::video, true},
        {3, 9, MediaType::audio, true},     {7, 7, MediaType::other, false},
        {0, 1024, MediaType::other, false}, {nullptr, nullptr, MediaType::image, false},
    };
    const std::vector<std::pair<json, AlbumSubtype>> albumCases{
        {2, AlbumSubtype::regular}, {5, AlbumSubtype::syncedFromComputer}, {1, AlbumSubtype::other},
        {3, AlbumSubtype::other},   {nullptr, AlbumSubtype::regular},
    };

    CatalogFolder folder;
    const std::string file = folder.blob("a.jpg", "a");
    json resources = json::array();
    for (const auto& [number, type] : resourceTypes) {
        resources.push_back({{"type", number}, {"originalFilename", "A.JPG"}, {"file", file}});
    }
    json assets = json::array();
    for (std::size_t i = 0; i < assetCases.size(); ++i) {
        json asset{{"id", "a" + std::to_string(i)}};
        // A null mediaType leaves out both fields, so the last case tests their defaults and not
        // how an explicit null is read.
        if (!assetCases[i].mediaType.is_null()) {
            asset["mediaType"] = assetCases[i].mediaType;
            asset["mediaSubtypes"] = assetCases[i].mediaSubtypes;
        }
        // One asset carries the whole list of resource types; the others have none, so the checks
        // of resources below look at asset 0 only.
        if (i == 0) {
            asset["resources"] = resources;
        }
        assets.push_back(asset);
    }
    json albums = json::array();
    for (const auto& [number, subtype] : albumCases) {
        json album{{"title", "t"}};
        if (!number.is_null()) {
            album["subtype"] = number;
        }
        albums.push_back(album);
    }
    // nlohmann::json keeps an object's keys sorted, so "albums" comes before "assets" in this text
    // whatever the order given here.
    const std::string body = json{{"assets", assets}, {"albums", albums}}.dump();

    for (const bool repeatedKey : {false, true}) {
        SCOPED_TRACE(repeatedKey ? "full reader" : "fast reader");
        // substr(1) drops the opening brace, which the prefix supplies anew: {"albums": ...}
        // becomes {"name": "a", "name": "b", "albums": ...}. The rest of the text stays the same
        // in both passes, so both readers must give equal results.
        folder.writeCatalogText(repeatedKey ? R"({"name": "a", "name": "b", )" + body.substr(1)
                                            : body);
        CatalogFile catalog = CatalogFile::load(folder.catalogPath());
        ASSERT_EQ(catalog.assets->count(), assetCases.size());
        for (std::size_t i = 0; i < assetCases.size(); ++i) {
            EXPECT_EQ(catalog.assets->at(i)->mediaType, assetCases[i].expectedType) << i;
            EXPECT_EQ(catalog.assets->at(i)->isLivePhoto(), assetCases[i].live) << i;
        }
        const AssetPtr firstAsset = catalog.assets->at(0);
        const CatalogAsset& first = record(*firstAsset);
        // An ASSERT, because the loop below indexes resources by the table's length and would run
        // past a shorter list.
        ASSERT_EQ(first.resources().size(), resourceTypes.size());
        for (std::size_t i = 0; i < resourceTypes.size(); ++i) {
            EXPECT_EQ(first.resources()[i]->type, resourceTypes[i].second)
                << resourceTypes[i].first;
        }
        ASSERT_EQ(catalog.albums.size(), albumCases.size());
        for (std::size_t i = 0; i < albumCases.size(); ++i) {
            EXPECT_EQ(catalog.albums[i]->subtype, albumCases[i].second) << albumCases[i].first;
        }
    }
}

// The compact rows keep a zero apart from an absent value, the real path of every file that is
// not simply the folder followed by the catalog's path, and texts longer than the rows' shared
// buffers whole, whichever of the reader's ways read them.
TEST(CatalogFileTest, RowsKeepZerosPathsAndLongTextsInBothOfTheReadersWays) {
    CatalogFolder folder;
    const std::string file = folder.blob("a.jpg", "a");
    std::filesystem::create_directories(folder.path() / "real");
    test::writeFile(folder.path() / "real/c.jpg", "c");
    // The link's target is relative to the folder holding the link, so link/c.jpg is real/c.jpg.
    std::filesystem::create_directory_symlink("real", folder.path() / "link");
    // Loaded files are real paths. The folder's own path may contain links too, so expected paths
    // are built on its canonical form.
    const std::filesystem::path root = std::filesystem::canonical(folder.path());
    // 3 << 19 is 1,572,864 characters and the name below has 2,097,157. The identifier is also
    // used as an album member, so the lookup by id must work for a long text as well.
    const std::string longId(3 << 19, 'i');
    const std::string longName((2 << 20) + 5, 'n');
    // Each value here is zero but present: dates, location and the first resource's size. The four
    // resources name their files in four ways: plainly, with a leading "./", through a linked
    // folder and with a doubled slash.
    json zero = {
        {"id", "zero"},
        {"creationDate", 0},
        {"modificationDate", 0.0},
        {"location", {{"latitude", 0}, {"longitude", 0}}},
        {"resources",
         {test::resourceJson(1, "a", file, 0), test::resourceJson(1, "", "./" + file),
          test::resourceJson(1, "c", "link/c.jpg"), test::resourceJson(1, "d", "blobs//a.jpg")}}};
    zero["resources"][2]["download"] = {{"failAlways", true}};
    // An empty download object must act like none at all, giving the default message, while the
    // resource before it has failAlways set.
    zero["resources"][3]["download"] = json::object();
    const json longOne = {{"id", longId},
                          {"modificationDate", nullptr},
                          {"resources", {test::resourceJson(2, longName, "real/c.jpg")}},
                          {"render", {{"file", file}}}};
    // The assets stand in the order "zero", the long one, "plain", so their indices are 0, 1 and
    // 2. "plain", "gone", longId, "plain", "zero" must thus become 2, 1, 2, 0: the unknown name is
    // dropped without an error, while repeats and order are kept.
    const json albums = {{{"title", "T"}, {"assets", {"plain", "gone", longId, "plain", "zero"}}}};
    const std::string body =
        json{{"assets", {zero, longOne, {{"id", "plain"}}}}, {"albums", albums}}.dump();

    for (const bool repeatedKey : {false, true}) {
        SCOPED_TRACE(repeatedKey ? "full reader" : "fast reader");
        folder.writeCatalogText(repeatedKey ? R"({"name": "a", "name": "b", )" + body.substr(1)
                                            : body);
        const CatalogFile catalog = CatalogFile::load(folder.catalogPath());
        ASSERT_EQ(catalog.assets->count(), 3u);

        const AssetPtr zeroAsset = catalog.assets->at(0);
        EXPECT_EQ(zeroAsset->creationDate, 0.0);
        EXPECT_EQ(zeroAsset->modificationDate, 0.0);
        EXPECT_EQ(zeroAsset->location, (GeoLocation{0, 0}));
        const ResourceList& resources = record(*zeroAsset).resources();
        ASSERT_EQ(resources.size(), 4u);
        EXPECT_EQ(resources[0]->fileSize, 0);
        EXPECT_EQ(resources[1]->fileSize, std::nullopt);
        EXPECT_EQ(resources[1]->originalFilename, "");
        // The first text must come back from catalogPath exactly as written; the second is the
        // real path with links, "./" and "//" resolved.
        const std::vector<std::pair<std::string, std::filesystem::path>> files = {
            {file, root / file},
            {"./" + file, root / file},
            {"link/c.jpg", root / "real/c.jpg"},
            {"blobs//a.jpg", root / file}};
        for (std::size_t i = 0; i < files.size(); ++i) {
            const CatalogResource& resource = record(*resources[i]);
            EXPECT_EQ(resource.catalogPath(), files[i].first) << i;
            EXPECT_EQ(resource.file(), files[i].second.string()) << i;
            EXPECT_EQ(resource.index(), i);
            EXPECT_EQ(resource.assetIdentifier(), "zero");
        }
        EXPECT_FALSE(record(*resources[1]).downloadBehaviour().failAlways);
        EXPECT_TRUE(record(*resources[2]).downloadBehaviour().failAlways);
        EXPECT_EQ(record(*resources[3]).downloadBehaviour().errorMessage, catalogDownloadError);

        const AssetPtr longAsset = catalog.assets->at(1);
        EXPECT_EQ(longAsset->localIdentifier, longId);
        EXPECT_EQ(longAsset->creationDate, std::nullopt);
        EXPECT_EQ(longAsset->modificationDate, std::nullopt);
        EXPECT_FALSE(longAsset->location);
        // The long asset is the second row, so its values also show that nothing of the zero
        // asset's dates or location carried over.
        ASSERT_EQ(record(*longAsset).resources().size(), 1u);
        const AssetResource& named = *record(*longAsset).resources()[0];
        EXPECT_EQ(named.originalFilename, longName);
        EXPECT_EQ(record(named).assetIdentifier(), longId);
        EXPECT_EQ(record(named).file(), (root / "real/c.jpg").string());
        ASSERT_NE(record(*longAsset).render(), nullptr);
        EXPECT_EQ(record(*longAsset).render()->catalogPath, file);

        EXPECT_EQ(catalog.assets->at(2)->creationDate, std::nullopt);
        ASSERT_EQ(catalog.albums.size(), 1u);
        EXPECT_EQ(record(*catalog.albums[0]).members, (std::vector<std::uint32_t>{2, 1, 2, 0}));
    }
}

TEST(CatalogFileTest, NameDefaultsToTheFileNameAndStatusesToAuthorized) {
    CatalogFolder folder;
    // Only the assets are given, and an empty list is enough for a catalog to load. Both
    // authorization statuses then default to 3, and albums may be missing altogether.
    folder.writeCatalog({{"assets", json::array()}});
    CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    EXPECT_EQ(catalog.name, "library");
    EXPECT_EQ(catalog.authorization, 3);
    EXPECT_EQ(catalog.authorizationAfterRequest, 3);
    EXPECT_TRUE(catalog.albums.empty());
}

TEST(CatalogFileTest, ParseErrorsNameTheFileLineAndColumn) {
    CatalogFolder folder;
    // The second comma on the third line is the error. An earlier line number would mean that
    // lines were counted from something other than the start of the file.
    folder.writeCatalogText("{\n  \"assets\": [\n    { \"id\": \"a\" },,\n  ]\n}\n");
    std::string message = loadError(folder);
    EXPECT_THAT(message, HasSubstr(folder.catalogPath().string()));
    EXPECT_THAT(message, HasSubstr("line 3, column"));
    // Messages of nlohmann's exceptions begin with a tag such as [json.exception.parse_error.101];
    // it must not reach the person reading the error.
    EXPECT_THAT(message, testing::Not(HasSubstr("json.exception")));
}

TEST(CatalogFileTest, MissingCatalogNamesTheFile) {
    // Making the folder writes no catalog, so the path names nothing and the system's own error
    // text must be part of the message.
    CatalogFolder folder;
    std::string message = loadError(folder);
    EXPECT_THAT(message, HasSubstr(folder.catalogPath().string()));
    EXPECT_THAT(message, HasSubstr("No such file or directory"));
}

TEST(CatalogFileTest, AlbumsMayComeBeforeTheAssetsTheyName) {
    CatalogFolder folder;
    const std::string file = folder.blob("a.jpg", "a");
    // Written by hand so that "albums" precedes "assets" in the text.
    folder.writeCatalogText(
        R"({"albums": [{"title": "Trip", "assets": ["b", "gone", "a", "b"]}, {"title": null}],)"
        R"( "name": "Ordered", "assets": [{"id": "a", "resources": [{"type": 1,)"
        R"( "originalFilename": "A.JPG", "file": ")" +
        file + R"("}]}, {"id": "b", "creationDate": 5}, {"id": "c"}]})");
    // When the album is read none of its assets is known yet, so its names can be turned into
    // indices only after the assets. With a = 0, b = 1 and c = 2, the list "b", "gone", "a", "b"
    // becomes 1, 0, 1.
    CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    EXPECT_EQ(catalog.name, "Ordered");
    ASSERT_EQ(catalog.assets->count(), 3u);
    EXPECT_EQ(catalog.assets->at(0)->localIdentifier, "a");
    EXPECT_EQ(catalog.assets->at(1)->localIdentifier, "b");
    EXPECT_EQ(catalog.assets->at(2)->localIdentifier, "c");
    ASSERT_EQ(catalog.albums.size(), 2u);
    EXPECT_EQ(catalog.albums[0]->localizedTitle, "Trip");
    const CatalogAlbum& trip = record(*catalog.albums[0]);
    ASSERT_EQ(trip.members.size(), 3u);
    EXPECT_EQ(trip.members[0], 1u);
    EXPECT_EQ(trip.members[1], 0u);
    EXPECT_EQ(trip.members[2], 1u);
    // The second album has a null title and no assets key; both are accepted and it has no
    // members.
    EXPECT_TRUE(record(*catalog.albums[1]).members.empty());
}

TEST(CatalogFileTest, ARepeatedAssetsKeyReplacesTheEarlierList) {
    CatalogFolder folder;
    // The earlier list also holds an id that is not text. As the later list replaces it, its
    // problem must be forgotten too and the catalog must load.
    folder.writeCatalogText(R"({"assets": [{"id": "old"}, {"id": 7}], "assets": [{"id": "new"}]})");
    CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    ASSERT_EQ(catalog.assets->count(), 1u);
    EXPECT_EQ(catalog.assets->at(0)->localIdentifier, "new");
}

// Assets are checked while the file is read; the errors must still come in the order of a
// check of the whole document: the JSON first, then the top level, then the assets in order.
TEST(CatalogFileTest, ProblemsAreReportedInDocumentOrder) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // Each text holds problems at several places, except the last, which has only the albums
    // problem. In the first, the trailing comma wins over the bad id read before it; in the
    // second, name wins over that id although it follows the assets. In the third to fifth, the
    // earlier asset wins over the later duplicate. The sixth shows that problems in the assets
    // come before one in albums.
    const Case cases[] = {
        {R"({"assets": [{"id": 1}], "name": "x",})", "not valid JSON"},
        {R"({"assets": [{"id": 1}], "name": 3})", "name must be text"},
        {R"({"assets": [{"id": 1}, {"id": "a"}, {"id": "a"}]})", "assets[0].id must be text"},
        {R"({"assets": [{"id": "a"}, [], {"id": "a"}]})", "assets[1] must be an object"},
        {R"({"assets": [{"id": "a"}, 4, {"id": "a"}]})", "assets[1] must be an object"},
        {R"({"assets": [{"id": "a"}, {"id": "b"}, {"id": "a"}], "albums": {}})",
         "assets[2].id \"a\" is already used by assets[0]"},
        {R"({"assets": [{"id": "a"}], "albums": {}})", "albums must be an array"},
    };
    for (const Case& c : cases) {
        CatalogFolder folder;
        folder.writeCatalogText(c.text);
        EXPECT_THAT(loadError(folder), HasSubstr(c.problem)) << c.text;
    }
}

// Every value must be well-formed JSON, including those in fields the catalog does not use,
// and nothing may follow the top-level object.
TEST(CatalogFileTest, MalformedJsonAnywhereIsRefused) {
    // Most cases hide the mistake in "extra", a field the catalog ignores: a leading zero, a bad
    // escape, half of a surrogate pair, a raw tab, a byte that is not UTF-8, and 1e400, which is
    // too large for a double. The raw tab and byte need ordinary literals, as a raw one would keep
    // the backslash. Near the end, "]}" inside a text must not stand in for the brackets missing
    // after it, nor "n]}" upset the count of the braces.
    const char* cases[] = {
        R"({"assets": [{"id": "a", "extra": tru}]})",
        R"({"assets": [{"id": "a", "extra": 01}]})",
        R"({"assets": [{"id": "a", "extra": nul}]})",
        R"({"assets": [{"id": "a", "extra": "\x"}]})",
        R"({"assets": [{"id": "a", "extra": "\ud800"}]})",
        "{\"assets\": [{\"id\": \"a\", \"extra\": \"tab\there\"}]}",
        "{\"assets\": [{\"id\": \"a\", \"extra\": \"\xff\"}]}",
        R"({"assets": [{"id": "a", "extra": [1, {"b": 1e400}]}]})",
        R"({"assets": [{"id": "a"}]} {})",
        R"({"assets": [{"id": "a"}]} x)",
        R"({"assets": [{"id": "a"}]})"
        "\n]",
        // Separators between the assets and around them.
        R"({"assets": [{"id": "a"},]})",
        R"({"assets": [{"id": "a"} {"id": "b"}]})",
        R"({"assets": [{"id": "a"}]], "name": "n"})",
        R"({"assets": [{"id": "a"}], })",
        R"({"assets": [{"id": "a"}] "name": "n"})",
        R"({"assets" [{"id": "a"}]})",
        R"({"assets": [{"id": "a"}])",
        R"({"assets": [{"id": "a", "extra": "]}"})",
        R"({"name": "n]}", "assets": [{"id": "a"}]}})",
        "",
    };
    for (const char* text : cases) {
        CatalogFolder folder;
        folder.writeCatalogText(text);
        EXPECT_THAT(loadError(folder), HasSubstr("not valid JSON")) << text;
    }
}

// The assets are read one at a time from a file read in blocks: quotes, escapes and brackets
// inside text never end a value early, and values spanning the blocks read whole.
TEST(CatalogFileTest, TextWithBracketsAndValuesAcrossBlocksReadWhole) {
    CatalogFolder folder;
    const std::string file = folder.blob("a.jpg", "a");
    const std::string tricky = "x]}\"{[\\";
    json assets = json::array();
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i) {
        // Long enough for the catalog to span several blocks of the reader.
        json resource = resourceJson(1, tricky + std::to_string(i) + std::string(700, 'n'), file);
        // Two equal resources with names of over 700 characters make each asset longer than 1,400
        // bytes, and all 3,000 more than 4 million. The brackets also occur in a field the catalog
        // ignores, both as a key and as a value.
        assets.push_back({{"id", tricky + std::to_string(i)},
                          {"unused", {{"deep", {tricky, {{"k]", "}"}}}}}},
                          {"resources", {resource, resource}}});
    }
    folder.writeCatalog({{"albums", {{{"title", tricky}, {"assets", {tricky + "7"}}}}},
                         {"name", tricky},
                         {"assets", assets},
                         {"zz", {tricky, 1, nullptr}}});
    const CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    EXPECT_EQ(catalog.name, tricky);
    ASSERT_EQ(catalog.assets->count(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // An ASSERT, so that one lost position in the file stops the test instead of reporting
        // thousands of mismatches.
        ASSERT_EQ(catalog.assets->at(i)->localIdentifier, tricky + std::to_string(i));
        const AssetPtr held = catalog.assets->at(i);
        const CatalogAsset& asset = record(*held);
        ASSERT_EQ(asset.resources().size(), 2u) << i;
        // The last resource of each asset is the one compared: a value cut short earlier in the
        // asset would spoil it as well.
        EXPECT_EQ(asset.resources()[1]->originalFilename,
                  tricky + std::to_string(i) + std::string(700, 'n'));
    }
    ASSERT_EQ(catalog.albums.size(), 1u);
    const CatalogAlbum& album = record(*catalog.albums[0]);
    ASSERT_EQ(album.members.size(), 1u);
    EXPECT_EQ(album.members[0], 7u);
}

// Forms a catalog rarely takes read as a parsed document reads them: escaped names name the
// same fields, a repeated field keeps its last value, minus zero is an integer.
TEST(CatalogFileTest, RareFormsReadLikeAParsedDocument) {
    CatalogFolder folder;
    folder.blob("a.jpg", "a");
    folder.writeCatalogText(
        R"({"albums": [{"title": "t", "assets": ["x"]}], "n\u0061me": "N",)"
        R"( "assets": [{"i\u0064": "x", "pixelWidth": 5, "pixelWidth": -0, "hidden": true,)"
        R"( "unused": {"deep": [null, true, 1.5, "\u00e9"]},)"
        R"( "resources": [{"type": 1, "originalFilename": "a.jpg", "file": "./blobs/a.jpg"}]}]})");
    CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    EXPECT_EQ(catalog.name, "N");
    ASSERT_EQ(catalog.assets->count(), 1u);
    const AssetPtr held = catalog.assets->at(0);
    const PhotoAsset& asset = *held;
    EXPECT_EQ(asset.localIdentifier, "x");
    EXPECT_EQ(asset.pixelWidth, 0);
    EXPECT_TRUE(asset.isHidden);
    ASSERT_EQ(record(asset).resources().size(), 1u);
    const CatalogResource& resource = record(*record(asset).resources()[0]);
    EXPECT_EQ(resource.assetIdentifier(), "x");
    EXPECT_EQ(resource.file(),
              (std::filesystem::canonical(folder.path()) / "blobs/a.jpg").string());
    ASSERT_EQ(catalog.albums.size(), 1u);
    const CatalogAlbum& album = record(*catalog.albums[0]);
    ASSERT_EQ(album.members.size(), 1u);
    EXPECT_EQ(album.members[0], 0u);
}

TEST(CatalogFileTest, ResourceFilesResolveToTheirRealPathInsideTheFolder) {
    CatalogFolder folder;
    folder.blob("a.jpg", "a");
    std::filesystem::create_directories(folder.path() / "real/deeper");
    test::writeFile(folder.path() / "real/deeper/b.jpg", "b");
    test::writeFile(folder.path() / "top.jpg", "t");
    std::filesystem::create_directory_symlink("real", folder.path() / "linked");
    // The target is relative to blobs, where the link lies, so blobs/link.jpg leads to
    // blobs/a.jpg.
    std::filesystem::create_symlink("a.jpg", folder.path() / "blobs/link.jpg");
    // Links and ".." are allowed as long as the result stays in the folder: real/../blobs/a.jpg
    // steps out of real, not out of the catalog's folder.
    const std::vector<std::string> files = {"blobs/a.jpg",    "linked/deeper/b.jpg", "top.jpg",
                                            "blobs/link.jpg", "real/../blobs/a.jpg", "./top.jpg"};
    json resources = json::array();
    for (const std::string& file : files) {
        resources.push_back(resourceJson(1, "x", file));
    }
    folder.writeCatalog({{"assets", {{{"id", "a"}, {"resources", resources}}}}});
    CatalogFile catalog = CatalogFile::load(folder.catalogPath());

    const auto root = std::filesystem::canonical(folder.path());
    // In the same order as files, which the loop below uses for both. Three different names lead
    // to blobs/a.jpg and each resource keeps its own entry.
    const std::vector<std::filesystem::path> expected = {
        root / "blobs/a.jpg", root / "real/deeper/b.jpg", root / "top.jpg",
        root / "blobs/a.jpg", root / "blobs/a.jpg",       root / "top.jpg"};
    const AssetPtr held = catalog.assets->at(0);
    const CatalogAsset& asset = record(*held);
    ASSERT_EQ(asset.resources().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CatalogResource& resource = record(*asset.resources()[i]);
        EXPECT_EQ(resource.file(), expected[i].string()) << files[i];
        // The resolved path does not replace the catalog's text; both are kept side by side.
        EXPECT_EQ(resource.catalogPath(), files[i]);
    }
}

// A folder holding many resources is listed once instead of looked up name by name; links and
// names missing from it must still be told apart from its regular files.
TEST(CatalogFileTest, ManyFilesInOneFolderKeepEveryFileCheck) {
    struct Case {
        const char* name;
        const char* problem;
    };
    // One name for each way an entry can fail to be a regular file: a link leading out, a missing
    // name and a folder.
    const Case cases[] = {
        {"p.jpg", "\"blobs/p.jpg\" leaves the catalog's folder"},
        {"gone.jpg", "\"blobs/gone.jpg\" does not exist"},
        {"sub", "\"blobs/sub\" is not a regular file"},
    };
    for (const Case& c : cases) {
        CatalogFolder folder;
        // The link and the subfolder are made in every round, though only one round names each.
        // /etc/passwd exists on Unix systems, so the link is refused for where it leads and not
        // for a missing target.
        std::filesystem::create_symlink("/etc/passwd", folder.path() / "blobs/p.jpg");
        std::filesystem::create_directory(folder.path() / "blobs/sub");
        json resources = json::array();
        for (int i = 0; i < 100; ++i) {
            resources.push_back(resourceJson(1, "x", folder.blob(std::to_string(i), "x")));
        }
        // The bad name comes last, after 100 good ones in the same folder, so it is checked when
        // that folder is already known.
        resources.push_back(resourceJson(1, "y", std::string("blobs/") + c.name));
        folder.writeCatalog({{"assets", {{{"id", "a"}, {"resources", resources}}}}});
        EXPECT_THAT(loadError(folder), HasSubstr(c.problem)) << c.name;
    }
    // The same 100 files without a bad name must load, which shows that the errors above came from
    // the added entry alone. The last file, blobs/99, stands for the rest.
    CatalogFolder folder;
    json resources = json::array();
    for (int i = 0; i < 100; ++i) {
        resources.push_back(resourceJson(1, "x", folder.blob(std::to_string(i), "x")));
    }
    folder.writeCatalog({{"assets", {{{"id", "a"}, {"resources", resources}}}}});
    const CatalogFile catalog = CatalogFile::load(folder.catalogPath());
    const AssetPtr held = catalog.assets->at(0);
    const CatalogAsset& asset = record(*held);
    ASSERT_EQ(asset.resources().size(), 100u);
    EXPECT_EQ(record(*asset.resources()[99]).file(),
              (std::filesystem::canonical(folder.path()) / "blobs/99").string());
}

// One mistake and the message it must give. The name becomes part of the test's name, so it must
// be unique and consist of letters, digits or underscores, as googletest demands. The problem is
// searched for as a part of the message, so it may leave out the path or the ending.
struct BadCatalog {
    const char* name;
    // Builds the catalog's JSON text in the folder (blobs may be written first).
    std::function<std::string(CatalogFolder&)> build;
    const char* problem;
};

// googletest finds this function through the type of its argument, so it must stay in the same
// namespace as BadCatalog. Without it a failure would print the struct's raw bytes.
void PrintTo(const BadCatalog& bad, std::ostream* out) {
    *out << bad.name;
}

// Wraps one resource in a catalog with the single asset "a", so its problems are reported under
// assets[0].resources[0].
json oneAsset(json resource) {
    return {{"assets", {{{"id", "a"}, {"resources", {std::move(resource)}}}}}};
}

class BadCatalogTest : public testing::TestWithParam<BadCatalog> {};

TEST_P(BadCatalogTest, GivesOneMessageNamingTheFileAndTheProblem) {
    CatalogFolder folder;
    // build runs first, since it may also put blobs or links into the folder, and only then is the
    // text written and loaded.
    folder.writeCatalogText(GetParam().build(folder));
    std::string message = loadError(folder);
    EXPECT_THAT(message, HasSubstr("The catalog " + folder.catalogPath().string()));
    EXPECT_THAT(message, HasSubstr(GetParam().problem));
    // The message must stay on one line even when the parser's error or the catalog's text spans
    // several.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

// The last argument turns each entry into a named test, so a failure shows "duplicateId" instead
// of a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCatalogTest,
    testing::Values(
        BadCatalog{"notJson", [](CatalogFolder&) { return std::string("not json"); },
                   "not valid JSON: parse error at line 1, column 2"},
        BadCatalog{"empty", [](CatalogFolder&) { return std::string(); }, "not valid JSON"},
        BadCatalog{"topLevelArray", [](CatalogFolder&) { return std::string("[]"); },
                   "the top level must be an object"},
        BadCatalog{"assetsMissing", [](CatalogFolder&) { return json::object().dump(); },
                   "assets is missing"},
        BadCatalog{"assetsNotArray",
                   [](CatalogFolder&) {
                       return json{{"assets", json::object()}}.dump();
                   },
                   "assets must be an array"},
        BadCatalog{"nameNotText",
                   [](CatalogFolder&) {
                       return json{{"name", 3}, {"assets", json::array()}}.dump();
                   },
                   "name must be text"},
        BadCatalog{"authorizationNotInteger",
                   [](CatalogFolder&) {
                       // A number written as text is not converted.
                       return json{{"authorization", "3"}, {"assets", json::array()}}.dump();
                   },
                   "authorization must be an integer"},
        BadCatalog{"assetNotObject",
                   [](CatalogFolder&) {
                       return json{{"assets", {1}}}.dump();
                   },
                   "assets[0] must be an object"},
        BadCatalog{"idMissing",
                   [](CatalogFolder&) {
                       return json{{"assets", {json::object()}}}.dump();
                   },
                   "assets[0].id is missing"},
        BadCatalog{"idNotText",
                   [](CatalogFolder&) {
                       return json{{"assets", {{{"id", 7}}}}}.dump();
                   },
                   "assets[0].id must be text"},
        BadCatalog{
            "duplicateId",
            [](CatalogFolder&) {
                // The message names both places, the repeat at index 2 and the first use at index
                // 0, although another asset lies between.
                return json{{"assets", {{{"id", "x"}}, {{"id", "y"}}, {{"id", "x"}}}}}.dump();
            },
            "assets[2].id \"x\" is already used by assets[0]"},
        BadCatalog{
            "dateNotNumber",
            [](CatalogFolder&) {
                return json{{"assets", {{{"id", "x"}, {"creationDate", "2023-07-15"}}}}}.dump();
            },
            "assets[0].creationDate must be a number or null"},
        BadCatalog{"hiddenNotBoolean",
                   [](CatalogFolder&) {
                       return json{{"assets", {{{"id", "x"}, {"hidden", 1}}}}}.dump();
                   },
                   "assets[0].hidden must be true or false"},
        BadCatalog{"mediaTypeFraction",
                   [](CatalogFolder&) {
                       return json{{"assets", {{{"id", "x"}, {"mediaType", 1.5}}}}}.dump();
                   },
                   "assets[0].mediaType must be an integer"},
        BadCatalog{
            "locationWithoutLongitude",
            [](CatalogFolder&) {
                // A location is taken whole or refused; a missing longitude does not become zero.
                return json{{"assets", {{{"id", "x"}, {"location", {{"latitude", 1.0}}}}}}}.dump();
            },
            "assets[0].location needs latitude and longitude"},
        BadCatalog{
            "resourceTypeMissing",
            [](CatalogFolder& f) {
                // The blob is really written, so the missing type is the only thing wrong with
                // this resource.
                return oneAsset({{"originalFilename", "a"}, {"file", f.blob("a", "1")}}).dump();
            },
            "assets[0].resources[0].type is missing"},
        BadCatalog{"fileSizeNotInteger",
                   [](CatalogFolder& f) {
                       auto resource = resourceJson(1, "a.jpg", f.blob("a", "1"));
                       resource["fileSize"] = "12";
                       return oneAsset(resource).dump();
                   },
                   "assets[0].resources[0].fileSize must be an integer"},
        BadCatalog{"fileSizeNegative",
                   [](CatalogFolder& f) {
                       auto resource = resourceJson(1, "a.jpg", f.blob("a", "1"));
                       // The smallest 64-bit integer is still read as an integer and then fails
                       // the range check, whose message gives both limits.
                       resource["fileSize"] = std::numeric_limits<std::int64_t>::min();
                       return oneAsset(resource).dump();
                   },
                   "assets[0].resources[0].fileSize is out of range (0 to 9007199254740992)"},
        BadCatalog{"fileSizeBeyondExactDoubles",
                   [](CatalogFolder& f) {
                       auto resource = resourceJson(1, "a.jpg", f.blob("a", "1"));
                       // 2^53 + 1 is 9007199254740993, one above the limit and the first whole
                       // number that a double cannot hold exactly.
                       resource["fileSize"] = (std::int64_t{1} << 53) + 1;
                       return oneAsset(resource).dump();
                   },
                   "assets[0].resources[0].fileSize is out of range"},
        BadCatalog{"fileSizeTwoToTheSixtyThree",
                   [](CatalogFolder& f) {
                       auto resource = resourceJson(1, "a.jpg", f.blob("a", "1"));
                       // 2^63 is one more than a signed 64-bit integer can hold. It has its own
                       // message, as it fails before there is a value to compare with the range.
                       resource["fileSize"] = std::uint64_t{1} << 63;
                       return oneAsset(resource).dump();
                   },
                   "assets[0].resources[0].fileSize is too large"},
        BadCatalog{"creationDateOverflowsADouble",
                   [](CatalogFolder&) {
                       return std::string(
                           "{\"assets\": [\n  {\"id\": \"x\",\n   \"creationDate\": 1e400}]}");
                   },
                   "not valid JSON: number overflow parsing '1e400' at line 3, column"},
        BadCatalog{"creationDateBeyondYear9999",
                   [](CatalogFolder&) {
                       // 1e300 fits a double and is valid JSON, so here the range of years refuses
                       // it and not the parser.
                       return json{{"assets", {{{"id", "x"}, {"creationDate", 1e300}}}}}.dump();
                   },
                   "assets[0].creationDate is out of range (years 1 to 9999)"},
        BadCatalog{"modificationDateBeforeYear1",
                   [](CatalogFolder&) {
                       // Counted in seconds, -1e12 is about 31,700 years back, far before year 1.
                       return json{{"assets", {{{"id", "x"}, {"modificationDate", -1e12}}}}}.dump();
                   },
                   "assets[0].modificationDate is out of range"},
        BadCatalog{"negativeLatency",
                   [](CatalogFolder& f) {
                       auto resource = resourceJson(1, "a.jpg", f.blob("a", "1"));
                       resource["download"] = {{"latencyMs", -1}};
                       return oneAsset(resource).dump();
                   },
                   "assets[0].resources[0].download.latencyMs must not be negative"},
        BadCatalog{
            "absolutePath",
            [](CatalogFolder& f) {
                // The blob exists inside the folder, so the path is refused only for being
                // absolute.
                f.blob("a", "1");
                return oneAsset(resourceJson(1, "a.jpg", (f.path() / "blobs/a").string())).dump();
            },
            "must be relative to the catalog's folder"},
        BadCatalog{"dotDotEscape",
                   [](CatalogFolder&) {
                       // The first ".." returns to the catalog's folder and the second leaves it.
                       // No outside.jpg is made here, so leaving the folder must be noticed before
                       // the file is looked for.
                       return oneAsset(resourceJson(1, "a.jpg", "blobs/../../outside.jpg")).dump();
                   },
                   "\"blobs/../../outside.jpg\" leaves the catalog's folder"},
        BadCatalog{"symlinkEscape",
                   [](CatalogFolder& f) {
                       // Here a folder on the way is the link, and passwd behind it is an ordinary
                       // file; the next case makes the file itself the link. Checking the last
                       // part of the path alone would miss this one.
                       std::filesystem::create_directory_symlink("/etc", f.path() / "blobs/etc");
                       return oneAsset(resourceJson(1, "passwd", "blobs/etc/passwd")).dump();
                   },
                   "\"blobs/etc/passwd\" leaves the catalog's folder"},
        BadCatalog{"fileLinkEscape",
                   [](CatalogFolder& f) {
                       std::filesystem::create_symlink("/etc/passwd", f.path() / "blobs/p.jpg");
                       return oneAsset(resourceJson(1, "p.jpg", "blobs/p.jpg")).dump();
                   },
                   "\"blobs/p.jpg\" leaves the catalog's folder"},
        BadCatalog{"missingInKnownFolder",
                   [](CatalogFolder& f) {
                       // The first resource makes blobs a folder already seen. The second must
                       // still be checked by name, and reported under its own index 1.
                       f.blob("here.jpg", "1");
                       return json{{"assets",
                                    {{{"id", "a"},
                                      {"resources",
                                       {resourceJson(1, "a", "blobs/here.jpg"),
                                        resourceJson(1, "b", "blobs/gone.jpg")}}}}}}
                           .dump();
                   },
                   "assets[0].resources[1].file \"blobs/gone.jpg\" does not exist"},
        BadCatalog{"theFolderItself",
                   [](CatalogFolder&) { return oneAsset(resourceJson(1, "a", "blobs/..")).dump(); },
                   "leaves the catalog's folder"},
        BadCatalog{"missingBlob",
                   [](CatalogFolder&) {
                       // The folder blobs exists and only the file is missing.
                       return oneAsset(resourceJson(1, "a.jpg", "blobs/nothing.jpg")).dump();
                   },
                   "assets[0].resources[0].file \"blobs/nothing.jpg\" does not exist"},
        BadCatalog{"blobIsAFolder",
                   [](CatalogFolder&) { return oneAsset(resourceJson(1, "a", "blobs")).dump(); },
                   "\"blobs\" is not a regular file"},
        BadCatalog{
            "missingRenderSource",
            [](CatalogFolder&) {
                // A render source goes through the same file check as a resource, with the problem
                // named under render.
                return json{{"assets", {{{"id", "x"}, {"render", {{"file", "r.mov"}}}}}}}.dump();
            },
            "assets[0].render.file \"r.mov\" does not exist"},
        BadCatalog{"albumTitleNotText",
                   [](CatalogFolder&) {
                       // A null title is accepted in another test; any other value that is not
                       // text, such as 5, is an error.
                       return json{{"assets", json::array()}, {"albums", {{{"title", 5}}}}}.dump();
                   },
                   "albums[0].title must be text or null"},
        BadCatalog{
            "albumAssetNotText",
            [](CatalogFolder&) {
                // Members are given by id, not by index. An id that no asset has is dropped, as
                // the album tests show, but a member that is not text refuses the catalog.
                return json{{"assets", json::array()}, {"albums", {{{"assets", {1}}}}}}.dump();
            },
            "albums[0].assets[0] must be text"}),
    [](const testing::TestParamInfo<BadCatalog>& param) { return param.param.name; });

} // namespace
} // namespace harbory
