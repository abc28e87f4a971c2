/*
 * Groups the files of one folder in two stages. group() first works out each file's lower-case
 * base name and, from an edit marker, the name of its original, then places each file that takes
 * part under one of those names with a role. The sorted placements form runs of equal names, and
 * groupOne() turns each run into assets, either pairing its files or leaving them apart. Files
 * travel as indices into the caller's vector, and no state outlives a call. The marked names must
 * be known before placing starts, because a marker counts only when an unmarked original is
 * present.
 */
#include "engine/photos/FolderGrouping.h"

#include "engine/photos/AssetResource.h"
#include "engine/photos/PhotoAsset.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace harbory::FolderGrouping {

namespace {

// Changes only the bytes A to Z, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through unchanged and accented capitals stay distinct from their small letters.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// Cuts at the last dot only: "IMG_1.JPG.AAE" gives "img_1.jpg", which does not match "img_1".
std::string lowerBaseName(std::string_view name) {
    const auto dot = name.rfind('.');
    return lowerAscii(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Empty text is refused, so a name that merely ends in "_e" carries no marker.
bool isAllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The files of one base name, by role.
struct Candidates {
    // Each list holds indices in ascending order, because group() fills them from placements
    // sorted by file within a name.
    std::vector<std::size_t> stills;
    std::vector<std::size_t> raws;
    std::vector<std::size_t> movies;
    std::vector<std::size_t> adjustments;
    std::vector<std::size_t> editedStills;
    std::vector<std::size_t> editedMovies;
};

// Everything that is not a movie becomes a photo, so adjustment data must not be passed in;
// groupOne() keeps it out of its strays for that reason.
GroupedAsset single(std::size_t file, const FolderGroupingFile& info) {
    if (info.type.kind == FolderFileKind::movie) {
        return {MediaType::video, {}, {{file, ResourceType::video}}};
    }
    return {MediaType::image, {}, {{file, ResourceType::photo}}};
}

bool isLivePhotoMovie(const FolderGroupingFile& movie) {
    return movie.type.isLivePhotoMovie && movie.durationSeconds && *movie.durationSeconds > 0 &&
           *movie.durationSeconds <= longestLivePhotoMovie;
}

// Takes its candidates by value because it narrows the list of stills. Files that find no place in
// a pairing collect in `strays` and become single assets at the end of whichever branch is taken.
void groupOne(Candidates c, const std::vector<FolderGroupingFile>& files,
              std::vector<GroupedAsset>& assets) {
    std::vector<std::size_t> strays;
    // An export of another format beside a camera's own still (a PNG made from IMG_2.JPG) is
    // not a second candidate for the still's place: it stands apart and the camera's files
    // still pair.
    if (c.stills.size() > 1) {
        std::vector<std::size_t> cameraStills;
        std::copy_if(c.stills.begin(), c.stills.end(), std::back_inserter(cameraStills),
                     [&](std::size_t file) { return files[file].type.isCameraStill; });
        // With two camera stills (JPG and HEIC) or none (PNG and TIF) there is no clear owner of
        // the name, so the list stays as it is and the ambiguity test below catches it.
        if (cameraStills.size() == 1) {
            std::copy_if(c.stills.begin(), c.stills.end(), std::back_inserter(strays),
                         [&](std::size_t file) { return !files[file].type.isCameraStill; });
            c.stills = cameraStills;
        }
    }
    // Edited renditions are not counted here: two edits of one photo leave its other files paired
    // and only stand apart themselves.
    const bool ambiguous =
        c.stills.size() > 1 || c.raws.size() > 1 || c.movies.size() > 1 || c.adjustments.size() > 1;
    if (ambiguous) {
        // Adjustments are missing from this list on purpose, since single() would make photos of
        // them. `strays` may already hold a still set aside above, which is no longer in c.stills
        // and so is not added twice.
        for (const auto* list : {&c.stills, &c.raws, &c.movies, &c.editedStills, &c.editedMovies}) {
            strays.insert(strays.end(), list->begin(), list->end());
        }
        for (std::size_t file : strays) {
            assets.push_back(single(file, files[file]));
        }
        return;
    }

    const std::optional<std::size_t> still =
        !c.stills.empty() ? std::optional(c.stills[0]) : std::nullopt;
    const std::optional<std::size_t> raw =
        !c.raws.empty() ? std::optional(c.raws[0]) : std::nullopt;
    // A pointer rather than an optional index: GCC 12 misreads the optional here as possibly
    // uninitialized at -O2.
    const std::size_t* movie = c.movies.empty() ? nullptr : &c.movies[0];
    // The still takes the primary place over a RAW; the RAW is primary only when it has no still
    // beside it.
    const std::optional<std::size_t> photoFile = still ? still : raw;

    if (!photoFile) {
        if (movie) {
            GroupedAsset video = single(*movie, files[*movie]);
            if (c.editedMovies.size() == 1) {
                video.resources.push_back({c.editedMovies[0], ResourceType::fullSizeVideo});
            } else {
                strays.insert(strays.end(), c.editedMovies.begin(), c.editedMovies.end());
            }
            assets.push_back(std::move(video));
        }
        strays.insert(strays.end(), c.editedStills.begin(), c.editedStills.end());
        for (std::size_t file : strays) {
            assets.push_back(single(file, files[file]));
        }
        return;
    }

    // False for a RAW alone, which is what keeps a movie beside it from becoming a paired video.
    const bool cameraStill = still && files[*still].type.isCameraStill;
    GroupedAsset photo{MediaType::image, {}, {{*photoFile, ResourceType::photo}}};
    if (still && raw) {
        if (cameraStill) {
            photo.resources.push_back({*raw, ResourceType::alternatePhoto});
        } else {
            strays.push_back(*raw);
        }
    }
    // Pushed before the adjustment data and the paired video, because the order of these blocks is
    // the order of the asset's resources.
    if (c.editedStills.size() == 1) {
        photo.resources.push_back({c.editedStills[0], ResourceType::fullSizePhoto});
    } else {
        strays.insert(strays.end(), c.editedStills.begin(), c.editedStills.end());
    }
    if (!c.adjustments.empty()) {
        photo.resources.push_back({c.adjustments[0], ResourceType::adjustmentData});
    }

    std::optional<GroupedAsset> video;
    // For IMG_1.HEIC (file 0), a three-second IMG_1.MOV (1) and IMG_E1.HEIC (2), the result is one
    // asset with files 0, 2 and 1 as photo, full-size photo and paired video.
    if (movie && cameraStill && isLivePhotoMovie(files[*movie])) {
        photo.mediaSubtypes.add(MediaSubtype::livePhoto);
        photo.resources.push_back({*movie, ResourceType::pairedVideo});
        if (c.editedMovies.size() == 1) {
            photo.resources.push_back({c.editedMovies[0], ResourceType::fullSizePairedVideo});
        } else {
            strays.insert(strays.end(), c.editedMovies.begin(), c.editedMovies.end());
        }
    } else if (movie) {
        video = single(*movie, files[*movie]);
        if (c.editedMovies.size() == 1) {
            video->resources.push_back({c.editedMovies[0], ResourceType::fullSizeVideo});
        } else {
            strays.insert(strays.end(), c.editedMovies.begin(), c.editedMovies.end());
        }
    } else {
        // Without an original movie there is nothing these could be an edit of, so each becomes a
        // video of its own.
        strays.insert(strays.end(), c.editedMovies.begin(), c.editedMovies.end());
    }

    assets.push_back(std::move(photo));
    if (video) {
        assets.push_back(std::move(*video));
    }
    for (std::size_t file : strays) {
        assets.push_back(single(file, files[file]));
    }
}

bool isMedia(FolderFileKind kind) {
    return kind == FolderFileKind::image || kind == FolderFileKind::raw ||
           kind == FolderFileKind::movie;
}

} // namespace

// Expects lower-case text, as the markers are compared byte for byte. It removes one marker only:
// "img_1-edited-edited" gives "img_1-edited". The size test refuses a name that is nothing but a
// suffix, which would point to an empty name.
std::optional<std::string> editedOriginal(std::string_view lowerBaseName) {
    for (std::string_view suffix : {"-edited", "_edited", " (edited)"}) {
        if (lowerBaseName.size() > suffix.size() && lowerBaseName.ends_with(suffix)) {
            return std::string(lowerBaseName.substr(0, lowerBaseName.size() - suffix.size()));
        }
    }
    // The last "_e" decides, and digits must fill the rest: "img_e1234" has it at 3 and gives
    // "img_1234", while "lake_east" gives none.
    const auto marker = lowerBaseName.rfind("_e");
    if (marker != std::string_view::npos && marker > 0 &&
        isAllDigits(lowerBaseName.substr(marker + 2))) {
        return std::string(lowerBaseName.substr(0, marker)) + "_" +
               std::string(lowerBaseName.substr(marker + 2));
    }
    return std::nullopt;
}

std::vector<GroupedAsset> group(const std::vector<FolderGroupingFile>& files) {
    // Sorted lists instead of trees of strings: a folder of a thousand photos is grouped with a
    // few allocations, and each name's marker is looked for once.
    std::vector<std::string> baseNames(files.size());
    std::vector<std::optional<std::string>> originals(files.size());
    // Views into the strings of `baseNames`. That vector has its full size from the start and each
    // string is set before a view of it is taken, so the views hold until the function returns;
    // resizing it later would break them.
    std::vector<std::string_view> unmarked;
    unmarked.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        baseNames[i] = lowerBaseName(files[i].name);
        // Adjustment data is left out, so an .AAE file can't serve as the original that an edited
        // rendition points to.
        if (isMedia(files[i].type.kind)) {
            originals[i] = editedOriginal(baseNames[i]);
            if (!originals[i]) {
                unmarked.push_back(baseNames[i]);
            }
        }
    }
    // The binary search below needs this order; repeated names, such as a JPG and its RAW, do no
    // harm.
    std::sort(unmarked.begin(), unmarked.end());
    const auto isUnmarked = [&](std::string_view baseName) {
        return std::binary_search(unmarked.begin(), unmarked.end(), baseName);
    };

    enum class Role { still, raw, movie, adjustment, editedStill, editedMovie };
    struct Placed {
        // The name the file is grouped under: its own, or for an edited rendition its original's.
        // It views `baseNames` or `originals`, so both must outlive the placements.
        std::string_view baseName;
        std::size_t file = 0;
        Role role = Role::still;
    };
    std::vector<Placed> placed;
    placed.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FolderFileKind kind = files[i].type.kind;
        // A RAW with a marker is not treated as an edit: it stays under its own name. Chains are
        // not followed either, since a marked name is not in `unmarked`.
        if ((kind == FolderFileKind::image || kind == FolderFileKind::movie) && originals[i] &&
            isUnmarked(*originals[i])) {
            placed.push_back(
                {*originals[i], i,
                 kind == FolderFileKind::image ? Role::editedStill : Role::editedMovie});
            continue;
        }
        switch (kind) {
        case FolderFileKind::image:
            placed.push_back({baseNames[i], i, Role::still});
            break;
        case FolderFileKind::raw:
            placed.push_back({baseNames[i], i, Role::raw});
            break;
        case FolderFileKind::movie:
            placed.push_back({baseNames[i], i, Role::movie});
            break;
        case FolderFileKind::adjustment:
            // Adjustment data never starts a group: it only joins a photo's.
            if (isUnmarked(baseNames[i])) {
                placed.push_back({baseNames[i], i, Role::adjustment});
            }
            break;
        case FolderFileKind::other:
            break;
        }
    }
    // By base name, each name's files in folder order, as they were placed.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        // The file index breaks ties because std::sort does not keep the order of equal elements.
        return a.baseName != b.baseName ? a.baseName < b.baseName : a.file < b.file;
    });

    std::vector<GroupedAsset> assets;
    // Each turn consumes one run of equal names. The run holds at least its first placement, so
    // `next` ends beyond `first` and the loop advances.
    for (std::size_t first = 0; first < placed.size();) {
        Candidates c;
        std::size_t next = first;
        for (; next < placed.size() && placed[next].baseName == placed[first].baseName; ++next) {
            const std::size_t file = placed[next].file;
            switch (placed[next].role) {
            case Role::still:
                c.stills.push_back(file);
                break;
            case Role::raw:
                c.raws.push_back(file);
                break;
            case Role::movie:
                c.movies.push_back(file);
                break;
            case Role::adjustment:
                c.adjustments.push_back(file);
                break;
            case Role::editedStill:
                c.editedStills.push_back(file);
                break;
            case Role::editedMovie:
                c.editedMovies.push_back(file);
                break;
            }
        }
        groupOne(std::move(c), files, assets);
        first = next;
    }
    // Every file is the primary of one asset at most, so this order is the same whichever order
    // the names were grouped in.
    std::sort(assets.begin(), assets.end(), [](const GroupedAsset& a, const GroupedAsset& b) {
        // front() relies on each asset being built with its primary resource already in the list.
        return a.resources.front().file < b.resources.front().file;
    });
    return assets;
}

} // namespace harbory::FolderGrouping
