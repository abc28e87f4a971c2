// What a file in a photo folder is, judged by its name alone: which names the folder library
// skips (hidden entries, trash and thumbnail caches of desktops and NAS systems), and which
// kind of media an extension stands for, with its uniform type identifier.
//
// Pure functions over names; any thread may call them.
#pragma once

#include <string_view>

namespace harbory {

enum class FolderFileKind {
    // Neither an image nor a movie nor adjustment data: not part of the library.
    other,
    // A still image other than a camera RAW (JPEG, HEIC, PNG, ...).
    image,
    // A camera RAW file (DNG, CR2, NEF, ...).
    raw,
    movie,
    // A .AAE sidecar holding the photo editor's adjustments.
    adjustment,
};

struct FolderFileType {
    FolderFileKind kind = FolderFileKind::other;
    // Such as "public.jpeg"; empty for `other`.
    std::string_view uniformTypeIdentifier;
    // JPEG and HEIF stills: the renditions cameras and phones pair with a RAW file or a Live
    // Photo movie.
    bool isCameraStill = false;
    // QuickTime and MPEG-4 movies: the containers a Live Photo's movie comes in.
    bool isLivePhotoMovie = false;

    bool operator==(const FolderFileType&) const = default;
};

namespace FolderFileTypes {

// The type of `fileName` by its extension, compared without regard to case. A name without an
// extension (or only a leading dot) is `other`.
FolderFileType typeOf(std::string_view fileName);

// True for entries a walk of the library leaves out with everything below them: hidden names
// (a leading "."; this covers .Trash-1000, .thumbnails, .@__thumb, macOS "._" files) and the
// trash, snapshot and thumbnail folders of NAS systems and other desktops (@eaDir, #recycle,
// @Recycle, $RECYCLE.BIN, System Volume Information, lost+found, ...).
bool isSkippedName(std::string_view name);

} // namespace FolderFileTypes

} // namespace harbory
