#include "core/MediaDecoders.h"

#include <cstdint>
#include <fstream>
#include <limits>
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

bool looksLikeHeif(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> head(64);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto length = static_cast<int>(in.gcount());
    return heif_check_filetype(reinterpret_cast<const std::uint8_t*>(head.data()), length) ==
           heif_filetype_yes_supported;
}

// An EXIF item of a HEIF image starts with a 4-byte offset to the TIFF header that follows.
std::vector<Exiv2::ExifData> heifExifBlocks(heif_image_handle* handle) {
    std::vector<Exiv2::ExifData> blocks;
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, "Exif");
    if (count <= 0) {
        return blocks;
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", ids.data(), count);
    for (const heif_item_id id : ids) {
        const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size < 4 || size > std::numeric_limits<std::uint32_t>::max()) {
            continue;
        }
        std::vector<Exiv2::byte> data(size);
        if (heif_image_handle_get_metadata(handle, id, data.data()).code != heif_error_Ok) {
            continue;
        }
        const std::size_t offset = (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) |
                                   (std::size_t{data[2]} << 8) | std::size_t{data[3]};
        if (offset > size - 4) {
            continue;
        }
        const std::size_t start = 4 + offset;
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data.data() + start,
                                  static_cast<std::uint32_t>(size - start));
        if (!exif.empty()) {
            blocks.push_back(std::move(exif));
        }
    }
    return blocks;
}

} // namespace harbory::MediaDecoders
