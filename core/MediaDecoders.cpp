#include "core/MediaDecoders.h"

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace harbory::MediaDecoders {
namespace {

// By FFmpeg's demuxer names: phones and most cameras, Matroska/WebM, AVI, and the streams of
// AVCHD and older camcorders. Without this list FFmpeg presents a still image (or noise named
// like one) as a one-frame video with a duration.
constexpr const char* movieContainers = "mov,matroska,avi,mpegts,mpeg";

} // namespace

void prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        heif_init(nullptr);
    });
}

MovieContainer openMovie(const std::filesystem::path& file) {
    prepare();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return nullptr;
    }
    // The "file:" prefix and the protocol list keep a path from being read as a URL or a
    // protocol chain.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", movieContainers, 0);
    AVFormatContext* opened = nullptr;
    const std::string url = "file:" + file.string();
    const int status = avformat_open_input(&opened, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) {
        return nullptr;
    }
    return MovieContainer(opened);
}

const AVStream* firstVideoStream(const AVFormatContext& context) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            return stream;
        }
    }
    return nullptr;
}

} // namespace harbory::MediaDecoders
