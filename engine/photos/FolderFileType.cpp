/*
 * Classifies file names by their text, without touching the file system. Both public functions
 * lower the ASCII letters first; typeOf then looks the extension up in a table built at compile
 * time, while isSkippedName compares the whole name with a fixed list. Neither calls the other, so
 * typeOf still gives a media type for a name that isSkippedName would leave out.
 */
#include "engine/photos/FolderFileType.h"

#include <algorithm>
#include <array>
#include <string>

namespace harbory::FolderFileTypes {

namespace {

struct Extension {
    std::string_view extension; // lower case, without the dot
    FolderFileType type;
};

// The camera flag matters to FolderGrouping.cpp: a still that has it may take a RAW file or a Live
// Photo movie as its partner, and one without it may not.
constexpr FolderFileType still(std::string_view uti, bool cameraStill = false) {
    return {FolderFileKind::image, uti, cameraStill, false};
}
constexpr FolderFileType raw(std::string_view uti) {
    return {FolderFileKind::raw, uti, false, false};
}
constexpr FolderFileType movie(std::string_view uti, bool livePhoto = false) {
    return {FolderFileKind::movie, uti, false, livePhoto};
}

// typeOf takes the first match, and the extensions are distinct, so order carries no meaning. A
// new row needs a lower-case key, since the file name is lowered before the comparison and the key
// is not. The identifiers are views of string literals, so a returned type stays valid after the
// file name is gone.
constexpr std::array extensions{
    // Stills.
    Extension{"jpg", still("public.jpeg", true)},
    Extension{"jpeg", still("public.jpeg", true)},
    Extension{"jpe", still("public.jpeg", true)},
    Extension{"heic", still("public.heic", true)},
    Extension{"heif", still("public.heif", true)},
    Extension{"hif", still("public.heif", true)},
    Extension{"avif", still("public.avif")},
    Extension{"png", still("public.png")},
    Extension{"gif", still("com.compuserve.gif")},
    Extension{"tif", still("public.tiff")},
    Extension{"tiff", still("public.tiff")},
    Extension{"webp", still("org.webmproject.webp")},
    Extension{"bmp", still("com.microsoft.bmp")},
    Extension{"jp2", still("public.jpeg-2000")},
    // Camera RAW.
    Extension{"dng", raw("com.adobe.raw-image")},
    Extension{"cr2", raw("com.canon.cr2-raw-image")},
    Extension{"cr3", raw("com.canon.cr3-raw-image")},
    Extension{"crw", raw("com.canon.crw-raw-image")},
    Extension{"nef", raw("com.nikon.raw-image")},
    Extension{"nrw", raw("com.nikon.nrw-raw-image")},
    Extension{"arw", raw("com.sony.arw-raw-image")},
    Extension{"srf", raw("com.sony.raw-image")},
    Extension{"sr2", raw("com.sony.sr2-raw-image")},
    Extension{"orf", raw("com.olympus.raw-image")},
    Extension{"rw2", raw("com.panasonic.rw2-raw-image")},
    Extension{"raf", raw("com.fuji.raw-image")},
    Extension{"pef", raw("com.pentax.raw-image")},
    Extension{"srw", raw("com.samsung.raw-image")},
    Extension{"x3f", raw("com.sigma.raw-image")},
    Extension{"3fr", raw("com.hasselblad.3fr-raw-image")},
    Extension{"fff", raw("com.hasselblad.fff-raw-image")},
    Extension{"erf", raw("com.epson.raw-image")},
    Extension{"kdc", raw("com.kodak.raw-image")},
    Extension{"dcr", raw("com.kodak.raw-image")},
    Extension{"mrw", raw("com.konicaminolta.raw-image")},
    Extension{"rwl", raw("com.leica.rwl-raw-image")},
    Extension{"iiq", raw("com.phaseone.raw-image")},
    Extension{"mos", raw("com.leafamerica.raw-image")},
    // Movies.
    Extension{"mov", movie("com.apple.quicktime-movie", true)},
    Extension{"qt", movie("com.apple.quicktime-movie", true)},
    Extension{"mp4", movie("public.mpeg-4", true)},
    Extension{"m4v", movie("com.apple.m4v-video")},
    Extension{"3gp", movie("public.3gpp")},
    Extension{"avi", movie("public.avi")},
    Extension{"mkv", movie("org.matroska.mkv")},
    Extension{"webm", movie("org.webmproject.webm")},
    Extension{"mts", movie("public.avchd-mpeg-2-transport-stream")},
    Extension{"m2ts", movie("public.avchd-mpeg-2-transport-stream")},
    Extension{"mpg", movie("public.mpeg")},
    Extension{"mpeg", movie("public.mpeg")},
    // Adjustments.
    Extension{
        "aae",
        {FolderFileKind::adjustment, "com.apple.photos.apple-adjustment-envelope", false, false}},
};

// Changes A to Z and leaves other bytes alone, including those of UTF-8 sequences, so the result
// does not depend on the locale.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

} // namespace

FolderFileType typeOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    // Three shapes have no usable extension: no dot (`README`), a leading dot alone (`.jpg`) and a
    // trailing dot (`photo.`). The last dot decides, so `IMG_1.edit.JPG` is looked up as `jpg` and
    // `a.jpg.zip` ends as `other`.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size()) {
        return {};
    }
    const std::string extension = lowerAscii(fileName.substr(dot + 1));
    for (const auto& entry : extensions) {
        if (entry.extension == extension) {
            return entry.type;
        }
    }
    return {};
}

bool isSkippedName(std::string_view name) {
    // The empty test comes first because front() must not be called on an empty view.
    if (name.empty() || name.front() == '.') {
        return true;
    }
    static constexpr std::array<std::string_view, 11> skipped{
        "@eadir",     "#recycle",  "@recycle",           "$recycle.bin",
        "recycler",   "#snapshot", "@recently-snapshot", "system volume information",
        "lost+found", "@__thumb",  "thumbs.db",
    };
    // The whole name has to match: `$RECYCLE.BIN` is lowered and found, `recycler2` is not. New
    // entries must be written in lower case.
    const std::string lower = lowerAscii(name);
    return std::find(skipped.begin(), skipped.end(), lower) != skipped.end();
}

} // namespace harbory::FolderFileTypes
