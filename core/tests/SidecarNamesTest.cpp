#include "core/SidecarNames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harbory {
namespace {

using namespace SidecarNames;

TEST(SidecarNames, XmpSidecarsInBothFormsMostSpecificFirst) {
    EXPECT_EQ(xmpNamesOf("IMG_1234.CR2"),
              (std::vector<std::string>{"img_1234.cr2.xmp", "img_1234.xmp"}));
    EXPECT_EQ(xmpNamesOf("noextension"), (std::vector<std::string>{"noextension.xmp"}));
    EXPECT_TRUE(isXmpName("IMG_1234.CR2.XMP"));
    EXPECT_FALSE(isXmpName(".xmp"));
    EXPECT_TRUE(isJsonName("a.jpg.json"));
    EXPECT_FALSE(isJsonName("a.jpg"));
}

TEST(SidecarNames, TakeoutSpellingsIncludingCutNamesAndDuplicates) {
    // A 42-character name: with ".supplemental-metadata" it passes the cut of 46.
    const std::string longName = "Screenshot_20220207_102421_com.snapchat.jpg";
    struct Case {
        std::string json;
        std::string media;
        bool matches;
    };
    const std::vector<Case> cases{
        {"photo.jpg.json", "photo.jpg", true},
        {"photo.jpg.supplemental-metadata.json", "photo.jpg", true},
        {"photo.json", "photo.jpg", true}, // older exports
        {"photo.jpg(1).json", "photo(1).jpg", true},
        {"photo.jpg.supplemental-metadata(1).json", "photo(1).jpg", true},
        {"Holiday (38).jpg.json", "Holiday (38).jpg", true},
        {longName.substr(0, 46) + ".json", longName, true},
        {"Screenshot_2017-07-05-10-05-26.png.supplementa.json",
         "Screenshot_2017-07-05-10-05-26.png", true},
        {"D7157814-D2D5-4A62-AFCE-9CF465CB7D66.jpeg.supp.json",
         "D7157814-D2D5-4A62-AFCE-9CF465CB7D66.jpeg", true},
        {"Screenshot_20220207_102421_com.snapchat.androi.json",
         "Screenshot_20220207_102421_com.snapchat.android.jpg", true},
        {"Urlaub in Knaufspesch in der Schneifel (38).JP.json",
         "Urlaub in Knaufspesch in der Schneifel (38).JPG", true},
        // Not theirs.
        {"photo.jpg.json", "photo(1).jpg", false},
        {"photo.jpg(1).json", "photo.jpg", false},
        {"photo.jpg.json", "photo2.jpg", false},
        {"photo.jpg.supp.json", "photo.jpg", false}, // short names are never cut
        {"photo.j.json", "photo.jpg", false},
        {"Photo.jpg.json", "photo.jpg", false},
        {"metadata.json", "photo.jpg", false},
        {"Screenshot_2017-07-05-10-05-26.png.supplementa.json",
         "Screenshot_2017-07-05-10-05-27.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTakeoutSidecarOf(c.json, c.media), c.matches) << c.json << " / " << c.media;
        if (c.matches) {
            EXPECT_TRUE(c.json.starts_with(takeoutPrefixOf(c.media))) << c.json;
        }
    }
}

} // namespace
} // namespace harbory
