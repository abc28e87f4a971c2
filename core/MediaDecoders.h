// What the integrity checks and the photo-folder fact reader share about the media libraries:
// their process-wide set-up (made once) and opening a file as a movie container without letting
// its path act as a URL or a still image pass as a movie. For core's own sources only; it exposes
// FFmpeg types. Any thread may call these.
#pragma once

#include <filesystem>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace harbory::MediaDecoders {

// Silences the libraries' own logging (it would put noise on stderr for every odd file) and sets
// up the XMP parser and libheif's plugins before threads use them. Cheap after the first call.
void prepare();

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

} // namespace harbory::MediaDecoders
