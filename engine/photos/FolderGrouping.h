// How the folder library turns the files of one folder into assets. Files are matched by their
// base name (the name without its extension), compared without regard to ASCII case; files in
// different folders never group. The rules, in order:
//
// 1. Edited renditions. A still or movie whose base name carries an edit marker is an edited
//    rendition of the base name it points to, when some image, RAW or movie without a marker
//    has that base name in the folder. Markers: "<P>_E<digits>" points to "<P>_<digits>"
//    (IMG_E1234 -> IMG_1234, as the phone's own exports name edits), and the suffixes "-edited",
//    "_edited" and " (Edited)" point to the name without them. A marked file whose original is
//    not in the folder is an ordinary file under its own name.
// 2. Originals with one base name are examined together: stills (non-RAW images), RAW files,
//    movies and .AAE files. A still of another format beside exactly one JPEG or HEIF still (a
//    PNG exported from IMG_1.JPG beside IMG_1.DNG) is an asset of its own and takes no part in
//    the rest. When there are then still two or more of any one of these (IMG_1.JPG beside
//    IMG_1.HEIC, IMG_1.PNG beside IMG_1.TIF, or two names differing only in case), nothing is
//    paired: every image, RAW and movie of that base name, and every edited rendition pointing
//    to it, becomes an asset of its own, and .AAE files are left out.
// 3. Otherwise the still (or, without one, the RAW) is a photo asset with it as type 1:
//    - a RAW beside a JPEG or HEIF still is the photo's alternate (type 4); beside any other
//      still (PNG, TIFF, ...) the RAW is an asset of its own;
//    - a QuickTime or MPEG-4 movie of at most `longestLivePhotoMovie` seconds beside a JPEG or
//      HEIF still makes a Live Photo: the movie is the paired video (type 9) and the asset
//      carries the Live Photo subtype bit. Any other movie (longer, of unknown length, beside a
//      RAW alone or a PNG) is a video asset of its own;
//    - exactly one edited still rendition is the full-size edited photo (type 5);
//    - for a Live Photo, exactly one edited movie rendition is the edited paired video (type
//      10); for a photo whose movie stood apart, it is that video's edited version (type 6);
//    - the .AAE file is the photo's adjustment data (type 7).
// 4. A movie without a still is a video asset (type 2) whose one edited movie rendition is its
//    full-size edited video (type 6). .AAE files go only with photos: on a video they would ask
//    for a render the folder cannot make, so they are left out there.
// 5. Edited renditions not placed by the rules above (two edited stills for one photo, an
//    edited still for a video, ...) are assets of their own. A lone .AAE file is not an asset.
//
// Resources of one asset come in this order: primary, alternate, full-size edit, adjustment
// data, paired video, edited paired video. Assets come in the order of their primary file.
//
// Pure functions; any thread may call them.
#pragma once

#include "engine/photos/AssetResource.h"
#include "engine/photos/FolderFileType.h"
#include "engine/photos/PhotoAsset.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

struct FolderGroupingFile {
    std::string name;
    FolderFileType type;
    // Movies: the running time when known.
    std::optional<double> durationSeconds;
};

struct GroupedResource {
    // Index into the files handed to FolderGrouping::group.
    std::size_t file = 0;
    ResourceType type = ResourceType::photo;

    bool operator==(const GroupedResource&) const = default;
};

struct GroupedAsset {
    MediaType mediaType = MediaType::image;
    MediaSubtypes mediaSubtypes;
    // The first is the primary resource.
    std::vector<GroupedResource> resources;

    bool operator==(const GroupedAsset&) const = default;
};

namespace FolderGrouping {

// The longest movie that still counts as a Live Photo's motion (they run about three seconds).
inline constexpr double longestLivePhotoMovie = 6.0;

// The lower-case base name an edit marker in `lowerBaseName` points to; none without a marker.
std::optional<std::string> editedOriginal(std::string_view lowerBaseName);

// The assets of one folder's files. Files of kind `other` are ignored.
std::vector<GroupedAsset> group(const std::vector<FolderGroupingFile>& files);

} // namespace FolderGrouping

} // namespace harbory
