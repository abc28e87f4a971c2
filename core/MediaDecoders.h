// What the integrity checks and the photo-folder fact reader share about the media libraries:
// their process-wide set-up (made once), opening a file as a movie container without letting its
// path act as a URL or a still image pass as a movie, and finding and decoding a HEIF image's
// EXIF blocks. For core's own sources only; it exposes FFmpeg, libheif and Exiv2 types. Any
// thread may call these.
#pragma once

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <libheif/heif.h>
#include <memory>
#include <string_view>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace harbory::MediaDecoders {

// Silences the libraries' own logging (it would put noise on stderr for every odd file), sets
// up the XMP parser and libheif's plugins before threads use them, and turns on Exiv2's reader
// of ISO base media files (Canon CR3), which Exiv2 0.27 ships switched off. Cheap after the
// first call.
void prepare();

// Whether prepare() could turn on Exiv2's ISO base media reader (the Exiv2 build has it).
bool bmffEnabled();

struct FormatContextClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using MovieContainer = std::unique_ptr<AVFormatContext, FormatContextClose>;

// Opens the container header of a regular file; null when it is not one of the movie containers
// (QuickTime/MPEG-4, Matroska/WebM, AVI, MPEG transport and program streams) or cannot be read.
// No frame is decoded.
MovieContainer openMovie(const std::filesystem::path& file);

// The first real video stream, skipping cover art (a one-picture "video" in audio files); null
// when there is none.
const AVStream* firstVideoStream(const AVFormatContext& context);

// The file is a HEIF-family image (HEIC, AVIF) that libheif can read: its brand says so, or it
// names only the generic image brands ("mif1", "msf1", as many phones write) and libheif opens
// it and finds a primary image.
bool looksLikeHeif(const std::filesystem::path& file);
// The same for a whole file's bytes already in memory.
bool bytesLookLikeHeif(std::string_view bytes);

struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextFree>;
using HeifImageHandle = std::unique_ptr<heif_image_handle, HeifHandleRelease>;

// Exiv2's reader of the image: the file by path when `file` is given (never taken for a URL),
// else `bytes` (a whole file in memory, which must outlive the image; not copied). Null or a
// throw when Exiv2 does not know the format.
Exiv2::Image::AutoPtr openExiv2(const std::filesystem::path* file, std::string_view bytes);

// Reads the HEIF file into `context`: by path when `file` is given, else from `bytes` (a whole
// file in memory, which must outlive the context; it is not copied).
heif_error readHeif(heif_context* context, const std::filesystem::path* file,
                    std::string_view bytes);

// The image's EXIF blocks that decode to at least one entry, in the file's order. A block that
// cannot be fetched or whose offset to its TIFF header points outside it is left out.
std::vector<Exiv2::ExifData> heifExifBlocks(heif_image_handle* handle);

// The image's XMP packets ("mime" items of type application/rdf+xml), decoded and merged; empty
// when there are none or none decodes.
Exiv2::XmpData heifXmp(heif_image_handle* handle);

} // namespace harbory::MediaDecoders
