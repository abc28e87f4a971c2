/*
 * Pins down the naming rules that tie a sidecar file to the photo it describes. One group of
 * checks goes from a media name to the sidecar names to look for, another decides whether a given
 * Takeout JSON name belongs to a media name. The rest builds the name a sidecar gets next to an
 * archived photo and the numbered name for an earlier version of it. The checks work on strings
 * alone and need no files on disk.
 */
#include "core/SidecarNames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harbory {
namespace {

using namespace SidecarNames;

TEST(SidecarNames, XmpSidecarsInBothFormsMostSpecificFirst) {
    // The results are in lower case, so a caller has to lower the names it compares them with. The
    // form with the full file name comes before the one that replaces the extension.
    EXPECT_EQ(xmpNamesOf("IMG_1234.CR2"),
              (std::vector<std::string>{"img_1234.cr2.xmp", "img_1234.xmp"}));
    // Without an extension both forms would be the same name, so it is listed once.
    EXPECT_EQ(xmpNamesOf("noextension"), (std::vector<std::string>{"noextension.xmp"}));
    EXPECT_TRUE(isXmpName("IMG_1234.CR2.XMP"));
    // A bare suffix has no name in front of it and therefore describes nothing.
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
    // Takeout cuts the part before ".json" to 46 characters. "Screenshot_2017-07-05-10-05-26.png"
    // has 34, which leaves 12 for ".supplementa"; the 41 of the ".jpeg" name leave 5 for ".supp".
    // A longer media name loses its own end, as in ".androi". The number of a duplicate moves
    // behind the extension, so "photo.jpg(1).json" belongs to "photo(1).jpg" and not to
    // "photo.jpg". Matching is case-sensitive.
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
            // The prefix must start the name of a matching sidecar, or a search by prefix would
            // miss it. For "photo(1).jpg" it therefore cannot be "photo(1)", since the sidecar is
            // called "photo.jpg(1).json".
            EXPECT_TRUE(c.json.starts_with(takeoutPrefixOf(c.media))) << c.json;
        }
    }
}

TEST(SidecarNames, EditorSidecarsOfEveryKindInBothForms) {
    // The form decides the order before the kind does: the four names that keep ".cr2" come first,
    // then the four that replace it.
    EXPECT_EQ(editorNamesOf("IMG_1234.CR2"),
              (std::vector<std::string>{"img_1234.cr2.xmp", "img_1234.cr2.pp3", "img_1234.cr2.dop",
                                        "img_1234.cr2.aae", "img_1234.xmp", "img_1234.pp3",
                                        "img_1234.dop", "img_1234.aae"}));
    for (const char* name : {"a.CR2.xmp", "a.CR2.pp3", "a.NEF.DOP", "IMG_1.AAE", "b.Xmp"}) {
        EXPECT_TRUE(isEditorSidecarName(name)) << name;
    }
    // The editor suffix has to be the last extension and needs a name before it. A Takeout JSON
    // file is not an editor sidecar.
    for (const char* name : {"a.jpg.json", "a.xmp.bak", ".pp3", "a.txt", "xmp"}) {
        EXPECT_FALSE(isEditorSidecarName(name)) << name;
    }
}

TEST(SidecarNames, ArchivedNamesKeepTheSidecarsForm) {
    struct Case {
        const char* sidecar;
        const char* described;
        const char* archived;
        const char* expected;
    };
    // What follows the described name in the sidecar's name is carried over: "IMG_1234.CR2.xmp"
    // leaves ".xmp", which goes behind the archived name. "IMG_1234.xmp" shares only the stem, so
    // its suffix replaces ".CR2" in the archived name. If neither form fits, as with
    // "IMG_12345.xmp", the sidecar's last extension is added to the full archived name.
    const std::vector<Case> cases{
        {"IMG_1234.CR2.xmp", "IMG_1234.CR2", "20230101_120000_IMG_1234.CR2",
         "20230101_120000_IMG_1234.CR2.xmp"},
        {"IMG_1234.xmp", "IMG_1234.CR2", "20230101_120000_IMG_1234.CR2",
         "20230101_120000_IMG_1234.xmp"},
        {"IMG_1234.CR2.pp3", "IMG_1234.CR2", "20230101_120000_IMG_1234.CR2",
         "20230101_120000_IMG_1234.CR2.pp3"},
        {"IMG_1234.CR2.dop", "IMG_1234.CR2", "20230101_120000_IMG_1234.CR2",
         "20230101_120000_IMG_1234.CR2.dop"},
        {"IMG_0007.AAE", "IMG_0007.HEIC", "20230101_120000_IMG_0007.HEIC",
         "20230101_120000_IMG_0007.AAE"},
        // Another spelling of the same name keeps the sidecar's own suffix.
        {"img_1234.cr2.XMP", "IMG_1234.CR2", "20230101_120000_IMG_1234.CR2",
         "20230101_120000_IMG_1234.CR2.XMP"},
        // A token that told two assets apart stays in the sidecar's name.
        {"IMG_1234.CR2.xmp", "IMG_1234.CR2", "20230101_120000_IMG_1234_a1b2c3.CR2",
         "20230101_120000_IMG_1234_a1b2c3.CR2.xmp"},
        {"photo.jpg.json", "photo.jpg", "20230101_120000_photo.jpg",
         "20230101_120000_photo.jpg.json"},
        {"photo.jpg.supplemental-metadata.json", "photo.jpg", "20230101_120000_photo.jpg",
         "20230101_120000_photo.jpg.supplemental-metadata.json"},
        {"photo.json", "photo.jpg", "20230101_120000_photo.jpg", "20230101_120000_photo.json"},
        // Cut short or renumbered by Takeout: the plain form.
        {"Screenshot_2017-07-05-10-05-26.png.supplementa.json",
         "Screenshot_2017-07-05-10-05-26.png", "20170705_100526_Screenshot_2017-07-05-10-05-26.png",
         "20170705_100526_Screenshot_2017-07-05-10-05-26.png.supplementa.json"},
        {"Screenshot_20220207_102421_com.snapchat.androi.json",
         "Screenshot_20220207_102421_com.snapchat.android.jpg", "20220207_102421_S.jpg",
         "20220207_102421_S.jpg.json"},
        {"photo.jpg(1).json", "photo(1).jpg", "20230101_120000_photo(1).jpg",
         "20230101_120000_photo(1).jpg.json"},
        // A name that only starts like the described one is not in its form.
        {"IMG_12345.xmp", "IMG_1234.CR2", "20230101_120000_IMG_1234.CR2",
         "20230101_120000_IMG_1234.CR2.xmp"},
        {"noext.xmp", "noext", "20230101_120000_noext", "20230101_120000_noext.xmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(archivedName(c.sidecar, c.described, c.archived), c.expected) << c.sidecar;
    }
}

TEST(SidecarNames, EarlierVersionsTakeANumberBeforeTheLastExtension) {
    // Only the last extension moves behind the number, so ".CR2" and ".supplemental-metadata" stay
    // in front of it.
    EXPECT_EQ(versionedName("20230101_120000_IMG_1234.CR2.xmp", 1),
              "20230101_120000_IMG_1234.CR2.1.xmp");
    EXPECT_EQ(versionedName("20230101_120000_IMG_1234.xmp", 12), "20230101_120000_IMG_1234.12.xmp");
    EXPECT_EQ(versionedName("x.jpg.supplemental-metadata.json", 2),
              "x.jpg.supplemental-metadata.2.json");
    // The number never lands where an editor looks for the current sidecar.
    EXPECT_NE(versionedName("A.CR2.xmp", 1), "A.CR2.xmp");
    // "A.CR2.1.xmp" parts from "A.CR2.xmp" at the digit, so a search by that prefix does not pick
    // up an old version either.
    EXPECT_FALSE(versionedName("A.CR2.xmp", 1).starts_with("A.CR2.xmp"));
}

} // namespace
} // namespace harbory
