// The no-op sync's shortcut past the ledger for an archived asset's sidecars: taken only when
// every sidecar and the favourite flag are as recorded, against a real ledger file.
#include "engine/RecordedSidecars.h"

#include "core/SQLiteLedgerStore.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace harbory {
namespace {

ResourcePtr resourceNamed(const std::string& name) {
    auto resource = std::make_shared<AssetResource>();
    resource->originalFilename = name;
    return resource;
}

// Every sidecar built here belongs to a resource named IMG_1.CR2; the cases vary only its own name
// and its version.
AssetSidecar sidecarOf(const std::string& name, const std::string& version) {
    return {resourceNamed(name), resourceNamed("IMG_1.CR2"), version};
}

TEST(RecordedSidecarsTest, OnlyAnAssetWhoseSidecarsAndFavouriteAreAsRecordedIsUnchanged) {
    test::TempDir dir;
    auto ledger = SQLiteLedgerStore::openIn(dir.path(), false);
    ExportedAsset done;
    done.id = "a";
    done.filename = "IMG_1.CR2";
    done.relativePath = "2023/2023-01/2023-01-01/20230101_120000_IMG_1.CR2";
    done.bytes = 10;
    done.kind = "photo";
    ledger->markDone(done, 1);
    const std::string folder = "2023/2023-01/2023-01-01/";
    // The two rows differ in kind: the xmp row is current and has version 10:1, while the json row
    // has no version and is not current.
    ledger->recordSidecars(
        {{folder + "20230101_120000_IMG_1.CR2.xmp", "a", done.relativePath, "IMG_1.CR2.xmp",
          "10:1", true, 5, "d1"},
         {folder + "20230101_120000_IMG_1.CR2.1.json", "a", done.relativePath, "IMG_1.json",
          std::nullopt, false, 5, "d2"}});
    const RecordedSidecars recorded = RecordedSidecars::of(*ledger);

    PhotoAsset asset;
    asset.localIdentifier = "a";
    PhotoAsset favourite = asset;
    favourite.isFavorite = true;
    PhotoAsset other = asset;
    other.localIdentifier = "b";
    const AssetSidecar xmp = sidecarOf("IMG_1.CR2.xmp", "10:1");
    // Name and version equal the recorded xmp row, but the null second resource leaves nothing to
    // tie the sidecar to, so it must not count as unchanged.
    const AssetSidecar unattached{resourceNamed("IMG_1.CR2.xmp"), nullptr, "10:1"};

    struct Case {
        const char* what;
        // A reference, so the assets declared above have to outlive the table.
        const PhotoAsset& asset;
        SidecarList sidecars;
        bool unchanged;
    };
    // The first row passes although the json row is missing from its list, so a recorded row that
    // isn't current need not be present. One matching sidecar is not enough either: the xmp
    // together with a new json gives false.
    const Case cases[] = {
        {"as recorded", asset, {xmp}, true},
        {"a new version", asset, {sidecarOf("IMG_1.CR2.xmp", "11:1")}, false},
        {"made a favourite since", favourite, {xmp}, false},
        {"another asset", other, {xmp}, false},
        {"a new sidecar beside it", asset, {xmp, sidecarOf("IMG_1.json", "3:1")}, false},
        {"an earlier version's name, never current", asset, {sidecarOf("IMG_1.json", "3:1")},
         false},
        {"nothing that could be checked", asset, {unattached}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recorded.unchanged(c.asset, c.sidecars), c.unchanged) << c.what;
    }
    // With no records loaded, even the input that passed above is reported as changed, which sends
    // the asset through the full check.
    EXPECT_FALSE(RecordedSidecars().unchanged(asset, {xmp}));
}

} // namespace
} // namespace harbory
