/*
 * Checks how a flat list of file names is grouped into photo, video and live assets, without
 * touching a disk. Each case starts as plain names, which filesNamed turns into typed entries with
 * made-up movie lengths. describe runs the grouping on them and flattens every asset into one text
 * line, so a table row can state the whole expected result. A separate table checks the naming
 * rule that leads from an edited file back to its original. The helpers share no state, so cases
 * are independent and can be added or reordered freely.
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
    std::vector<FolderGroupingFile> files;
    for (const auto& name : names) {
        // The duration starts out unset and stays so for everything that is not a movie, so
        // stills, RAWs and sidecars reach the grouping with no length.
        FolderGroupingFile file{name, FolderFileTypes::typeOf(name), std::nullopt};
        if (file.type.kind == FolderFileKind::movie) {
            // The match is case-sensitive, covers the whole name and tests "long" first.
            // "long-edited.mov" therefore lasts 60 seconds like "long.mov", while "x_unknown.MOV"
            // keeps no duration at all. A new case must avoid these words in a movie's name unless
            // it wants that length.
            if (name.find("long") != std::string::npos) {
                file.durationSeconds = 60;
            } else if (name.find("unknown") == std::string::npos) {
                file.durationSeconds = 3;
            }
        }
        // Files of every kind are passed on, even "notes.txt", so that leaving them out is the
        // grouping's own work and is tested here.
        files.push_back(file);
    }
    return files;
}

// One line per asset: its kind, then each resource as name=type.
std::vector<std::string> describe(const std::vector<std::string>& names) {
    // Kept in a named variable because the resources refer back to it by index after grouping.
    const auto files = filesNamed(names);
    std::vector<std::string> lines;
    for (const auto& asset : FolderGrouping::group(files)) {
        // Video is tested first, so "live" can only appear for an asset that is not a video.
        std::string line = asset.mediaType == MediaType::video                ? "video"
                           : asset.mediaSubtypes.has(MediaSubtype::livePhoto) ? "live"
                                                                              : "photo";
        for (const auto& resource : asset.resources) {
            // resource.file is a position in the input list, so the name comes out exactly as
            // given, with its original case: "img_7.jpg" and "IMG_7.MOV" share a line unchanged.
            line += " " + files[resource.file].name + "=" +
                    std::string(resourceTypeName(resource.type));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(FolderGrouping, EditMarkersPointToTheirOriginalName) {
    struct Case {
        const char* baseName;
        // Empty means the name does not count as an edit of anything.
        std::optional<std::string> original;
    };
    // Names come without extension and in lower case; mixed case is covered by the pairing table.
    // A marker needs something before it, so "_e1234" and "-edited" give nothing, and the "_e"
    // form needs digits only after it: "img_e1234" gives "img_1234", but "img_e" and "img_e12a"
    // give nothing.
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
        // Every expected line, in order. A file named in no line must have been left out, as
        // "IMG_3.AAE" is when two camera stills make its owner ambiguous.
        std::vector<std::string> assets;
    };
    // Within a line the resource order is fixed by role, not by input: "IMG_1234.AAE" is listed
    // first but comes third, after the photo and its edited still. Lines follow the position of
    // each asset's main file, so "IMG_0002.png" precedes the pair led by "IMG_0002.JPG".
    const std::vector<Case> cases{
        {"a lone photo, a lone video and a lone RAW",
         {"a.png", "b.mp4", "c.DNG"},
         {"photo a.png=photo", "video b.mp4=video", "photo c.DNG=photo"}},
        {"a Live Photo with its edits and adjustments",
         {"IMG_1234.AAE", "IMG_1234.HEIC", "IMG_1234.MOV", "IMG_E1234.HEIC", "IMG_E1234.MOV"},
         {"live IMG_1234.HEIC=photo IMG_E1234.HEIC=fullSizePhoto IMG_1234.AAE=adjustmentData "
          "IMG_1234.MOV=pairedVideo "
          "IMG_E1234.MOV=fullSizePairedVideo"}},
        {"RAW+JPEG with an edited JPEG",
         {"DSC_0001.JPG", "DSC_0001.NEF", "DSC_0001-edited.jpg"},
         {"photo DSC_0001.JPG=photo DSC_0001.NEF=alternatePhoto "
          "DSC_0001-edited.jpg=fullSizePhoto"}},
        {"names differing in case still pair",
         {"img_7.jpg", "IMG_7.MOV"},
         {"live img_7.jpg=photo IMG_7.MOV=pairedVideo"}},
        {"a video with its edited version",
         {"clip.mp4", "clip (Edited).mp4"},
         {"video clip.mp4=video clip (Edited).mp4=fullSizeVideo"}},
        {"an edit without its original is an ordinary photo",
         {"IMG_E5.JPG", "other_edited.jpg"},
         {"photo IMG_E5.JPG=photo", "photo other_edited.jpg=photo"}},
        {"a long movie beside a photo is its own video",
         {"long_2.JPG", "long_2.MOV"},
         {"photo long_2.JPG=photo", "video long_2.MOV=video"}},
        {"a movie of unknown length is no Live Photo",
         {"x_unknown.JPG", "x_unknown.MOV"},
         {"photo x_unknown.JPG=photo", "video x_unknown.MOV=video"}},
        {"a PNG does not pair with a movie or a RAW",
         {"s.png", "s.mov", "s.cr2"},
         {"photo s.png=photo", "video s.mov=video", "photo s.cr2=photo"}},
        {"a RAW alone does not pair with a movie",
         {"r.dng", "r.mov"},
         {"photo r.dng=photo", "video r.mov=video"}},
        {"two camera stills of one name are ambiguous: nothing pairs",
         {"IMG_3.JPG", "IMG_3.HEIC", "IMG_3.MOV", "IMG_3.AAE", "IMG_E3.JPG"},
         {"photo IMG_3.JPG=photo", "photo IMG_3.HEIC=photo", "video IMG_3.MOV=video",
          "photo IMG_E3.JPG=photo"}},
        {"two exports of one name without a camera still are ambiguous",
         {"scan.png", "scan.tif", "scan.dng"},
         {"photo scan.png=photo", "photo scan.tif=photo", "photo scan.dng=photo"}},
        {"an export beside RAW+JPEG stands apart and the pair holds",
         {"IMG_0002.png", "IMG_0002.DNG", "IMG_0002.JPG"},
         {"photo IMG_0002.png=photo", "photo IMG_0002.JPG=photo IMG_0002.DNG=alternatePhoto"}},
        {"an export beside a Live Photo stands apart, edits and adjustments stay",
         {"IMG_3.JPG", "IMG_3.PNG", "IMG_3.MOV", "IMG_3.AAE", "IMG_E3.JPG"},
         {"live IMG_3.JPG=photo IMG_E3.JPG=fullSizePhoto IMG_3.AAE=adjustmentData "
          "IMG_3.MOV=pairedVideo",
          "photo IMG_3.PNG=photo"}},
        {"two exports beside one camera still both stand apart",
         {"IMG_4.JPG", "IMG_4.tiff", "IMG_4.webp", "IMG_4.CR2"},
         {"photo IMG_4.JPG=photo IMG_4.CR2=alternatePhoto", "photo IMG_4.tiff=photo",
          "photo IMG_4.webp=photo"}},
        {"two edited stills for one photo stay apart",
         {"p.jpg", "p-edited.jpg", "p_edited.jpg"},
         {"photo p.jpg=photo", "photo p-edited.jpg=photo", "photo p_edited.jpg=photo"}},
        {"adjustment data goes with photos only",
         {"v.mov", "v.AAE", "lonely.aae"},
         {"video v.mov=video"}},
        {"an edited still of a video stays apart",
         {"m.mp4", "m-edited.jpg"},
         {"video m.mp4=video", "photo m-edited.jpg=photo"}},
        {"an edited movie of a photo whose movie stood apart edits that video",
         {"long.jpg", "long.mov", "long-edited.mov"},
         {"photo long.jpg=photo", "video long.mov=video long-edited.mov=fullSizeVideo"}},
        {"other files are not part of the library",
         {"notes.txt", "a.jpg", "README"},
         {"photo a.jpg=photo"}},
    };
    for (const auto& c : cases) {
        // The comparison covers count and order, so an extra, missing or moved asset fails. A
        // failure prints the case's description and the loop goes on to the remaining cases.
        EXPECT_THAT(describe(c.names), ElementsAreArray(c.assets)) << c.what;
    }
}

} // namespace
} // namespace harbory
