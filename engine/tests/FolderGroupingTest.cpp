/*
 * Checks how a flat list of file names becomes photo, Live Photo and video assets. A case runs
 * from names through filesNamed, which adds types and made-up movie lengths, into
 * FolderGrouping::group, and describe turns the result into text lines to compare. No files are
 * read, so a name alone decides what a case tests. The recognition of edit markers, on which the
 * pairing of edited files rests, has its own test.
 */
#include "engine/photos/FolderGrouping.h"

#include "engine/photos/PhotoAsset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harbory {
namespace {

using testing::ElementsAreArray;

// Movies are three seconds long unless the name says "long" (a minute) or "unknown".
std::vector<FolderGroupingFile> filesNamed(const std::vector<std::string>& names) {
    // Keeps the order of the names, because describe uses a resource's file number as an index
    // into this list.
    std::vector<FolderGroupingFile> files;
    for (const auto& name : names) {
        FolderGroupingFile file{name, FolderFileTypes::typeOf(name), std::nullopt};
        if (file.type.kind == FolderFileKind::movie) {
            // Looks for lower-case "long" anywhere in a movie's name, so long-edited.mov gets a
            // minute too. A new case must avoid these words in movie names unless it wants their
            // effect.
            if (name.find("long") != std::string::npos) {
                file.durationSeconds = 60;
            } else if (name.find("unknown") == std::string::npos) {
                // A name with "unknown" falls past both branches and keeps its empty duration.
                file.durationSeconds = 3;
            }
        }
        files.push_back(file);
    }
    return files;
}

// One line per asset: its kind, then each resource as name=type.
std::vector<std::string> describe(const std::vector<std::string>& names) {
    // Held in a local because the grouped resources refer to files by position; the names are
    // looked up here again below.
    const auto files = filesNamed(names);
    std::vector<std::string> lines;
    for (const auto& asset : FolderGrouping::group(files)) {
        // Video is tested first; the Live Photo mark is one bit among the subtypes, hence the
        // mask.
        std::string line = asset.mediaType == MediaType::video                    ? "video"
                           : (asset.mediaSubtypes & MediaSubtype::livePhoto) != 0 ? "live"
                                                                                  : "photo";
        for (const auto& resource : asset.resources) {
            // The number is the resource type. In the cases below 1 is the main still, 2 a video,
            // 4 the RAW beside a still, 5 an edited still, 6 an edited video, 7 adjustment data, 9
            // the Live Photo's movie and 10 its edited movie.
            line += " " + files[resource.file].name + "=" + std::to_string(resource.type);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(FolderGrouping, EditMarkersPointToTheirOriginalName) {
    struct Case {
        const char* baseName;
        std::optional<std::string> original;
    };
    // Base names come without extension and in lower case. The _e marker needs text before it and
    // nothing but digits after it: img_e1234 gives img_1234, while img_e12a and img_edit give
    // nothing. The edited suffixes also need a name in front, so -edited alone has no original.
    const std::vector<Case> cases{
        {"img_e1234", "img_1234"},       {"dsc_e0001", "dsc_0001"},
        {"holiday-edited", "holiday"},   {"holiday_edited", "holiday"},
        {"holiday (edited)", "holiday"}, {"img_1234", std::nullopt},
        {"img_e", std::nullopt},         {"img_e12a", std::nullopt},
        {"_e1234", std::nullopt},        {"-edited", std::nullopt},
        {"edited", std::nullopt},        {"img_edit", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderGrouping::editedOriginal(c.baseName), c.original) << c.baseName;
    }
}

TEST(FolderGrouping, PairsCompanionsByBaseName) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        // Order matters: assets follow the position of their main file in the input, and resources
        // within a line run by rising type number. With IMG_0002.png, .DNG and .JPG, the PNG's
        // line comes first, then the JPG's with the DNG attached.
        std::vector<std::string> assets;
    };
    // Pairing needs exactly one camera still for a base name. IMG_3.JPG with IMG_3.HEIC makes two,
    // so the movie and the edit become assets of their own and the AAE file vanishes. IMG_3.JPG
    // with IMG_3.PNG makes one, since a PNG does not count, so the movie, edit and adjustments
    // join the JPG and the PNG stands alone.
    const std::vector<Case> cases{
        {"a lone photo, a lone video and a lone RAW",
         {"a.png", "b.mp4", "c.DNG"},
         {"photo a.png=1", "video b.mp4=2", "photo c.DNG=1"}},
        {"a Live Photo with its edits and adjustments",
         {"IMG_1234.AAE", "IMG_1234.HEIC", "IMG_1234.MOV", "IMG_E1234.HEIC", "IMG_E1234.MOV"},
         {"live IMG_1234.HEIC=1 IMG_E1234.HEIC=5 IMG_1234.AAE=7 IMG_1234.MOV=9 "
          "IMG_E1234.MOV=10"}},
        {"RAW+JPEG with an edited JPEG",
         {"DSC_0001.JPG", "DSC_0001.NEF", "DSC_0001-edited.jpg"},
         {"photo DSC_0001.JPG=1 DSC_0001.NEF=4 DSC_0001-edited.jpg=5"}},
        {"names differing in case still pair",
         {"img_7.jpg", "IMG_7.MOV"},
         {"live img_7.jpg=1 IMG_7.MOV=9"}},
        {"a video with its edited version",
         {"clip.mp4", "clip (Edited).mp4"},
         {"video clip.mp4=2 clip (Edited).mp4=6"}},
        {"an edit without its original is an ordinary photo",
         {"IMG_E5.JPG", "other_edited.jpg"},
         {"photo IMG_E5.JPG=1", "photo other_edited.jpg=1"}},
        {"a long movie beside a photo is its own video",
         {"long_2.JPG", "long_2.MOV"},
         {"photo long_2.JPG=1", "video long_2.MOV=2"}},
        {"a movie of unknown length is no Live Photo",
         {"x_unknown.JPG", "x_unknown.MOV"},
         {"photo x_unknown.JPG=1", "video x_unknown.MOV=2"}},
        {"a PNG does not pair with a movie or a RAW",
         {"s.png", "s.mov", "s.cr2"},
         {"photo s.png=1", "video s.mov=2", "photo s.cr2=1"}},
        {"a RAW alone does not pair with a movie",
         {"r.dng", "r.mov"},
         {"photo r.dng=1", "video r.mov=2"}},
        {"two camera stills of one name are ambiguous: nothing pairs",
         {"IMG_3.JPG", "IMG_3.HEIC", "IMG_3.MOV", "IMG_3.AAE", "IMG_E3.JPG"},
         {"photo IMG_3.JPG=1", "photo IMG_3.HEIC=1", "video IMG_3.MOV=2", "photo IMG_E3.JPG=1"}},
        {"two exports of one name without a camera still are ambiguous",
         {"scan.png", "scan.tif", "scan.dng"},
         {"photo scan.png=1", "photo scan.tif=1", "photo scan.dng=1"}},
        {"an export beside RAW+JPEG stands apart and the pair holds",
         {"IMG_0002.png", "IMG_0002.DNG", "IMG_0002.JPG"},
         {"photo IMG_0002.png=1", "photo IMG_0002.JPG=1 IMG_0002.DNG=4"}},
        {"an export beside a Live Photo stands apart, edits and adjustments stay",
         {"IMG_3.JPG", "IMG_3.PNG", "IMG_3.MOV", "IMG_3.AAE", "IMG_E3.JPG"},
         {"live IMG_3.JPG=1 IMG_E3.JPG=5 IMG_3.AAE=7 IMG_3.MOV=9", "photo IMG_3.PNG=1"}},
        {"two exports beside one camera still both stand apart",
         {"IMG_4.JPG", "IMG_4.tiff", "IMG_4.webp", "IMG_4.CR2"},
         {"photo IMG_4.JPG=1 IMG_4.CR2=4", "photo IMG_4.tiff=1", "photo IMG_4.webp=1"}},
        {"two edited stills for one photo stay apart",
         {"p.jpg", "p-edited.jpg", "p_edited.jpg"},
         {"photo p.jpg=1", "photo p-edited.jpg=1", "photo p_edited.jpg=1"}},
        {"adjustment data goes with photos only",
         {"v.mov", "v.AAE", "lonely.aae"},
         {"video v.mov=2"}},
        {"an edited still of a video stays apart",
         {"m.mp4", "m-edited.jpg"},
         {"video m.mp4=2", "photo m-edited.jpg=1"}},
        {"an edited movie of a photo whose movie stood apart edits that video",
         {"long.jpg", "long.mov", "long-edited.mov"},
         {"photo long.jpg=1", "video long.mov=2 long-edited.mov=6"}},
        {"other files are not part of the library",
         {"notes.txt", "a.jpg", "README"},
         {"photo a.jpg=1"}},
    };
    for (const auto& c : cases) {
        // Matches count and order as well as text, so a file that belongs to no asset, such as
        // lonely.aae or notes.txt, is tested by its absence from the expected lines.
        EXPECT_THAT(describe(c.names), ElementsAreArray(c.assets)) << c.what;
    }
}

} // namespace
} // namespace harbory
