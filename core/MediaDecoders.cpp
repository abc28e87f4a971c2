#include "core/MediaDecoders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace harbory::MediaDecoders {
namespace {

// By FFmpeg's demuxer names: phones and most cameras, Matroska/WebM, AVI, and the streams of
// AVCHD and older camcorders. Without this list FFmpeg presents a still image (or noise named
// like one) as a one-frame video with a duration.
constexpr const char* movieContainers = "mov,matroska,avi,mpegts,mpeg";

// Far beyond any real packet; a larger item is not read into memory.
constexpr std::size_t maxXmpBytes = 16 * 1024 * 1024;

// Set once by prepare().
bool bmff = false;

// The brands of the file's leading "ftyp" box (major first), when it starts with one.
std::vector<std::string> brands(const std::vector<char>& head) {
    std::vector<std::string> found;
    if (head.size() < 16 || std::string_view(head.data() + 4, 4) != "ftyp") {
        return found;
    }
    const std::size_t size = (std::size_t{static_cast<unsigned char>(head[0])} << 24) |
                             (std::size_t{static_cast<unsigned char>(head[1])} << 16) |
                             (std::size_t{static_cast<unsigned char>(head[2])} << 8) |
                             std::size_t{static_cast<unsigned char>(head[3])};
    const std::size_t end = std::min(size, head.size());
    found.emplace_back(head.data() + 8, 4);
    for (std::size_t offset = 16; offset + 4 <= end; offset += 4) {
        found.emplace_back(head.data() + offset, 4);
    }
    return found;
}

// The file claims the generic HEIF image or image-sequence structure ("mif1", "msf1", ...), as
// phones write beside or instead of "heic". Movies and Canon CR3 files do not.
bool claimsGenericImageBrand(const std::vector<std::string>& found) {
    return std::any_of(found.begin(), found.end(), [](const std::string& brand) {
        return brand == "mif1" || brand == "mif2" || brand == "msf1" || brand == "miaf";
    });
}

// The file's whole bytes when `bytes` holds them, else the file by path.
bool libheifOpens(const std::filesystem::path* file, std::string_view bytes) {
    const HeifContext context(heif_context_alloc());
    if (!context || readHeif(context.get(), file, bytes).code != heif_error_Ok) {
        return false;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) {
        return false;
    }
    heif_image_handle_release(handle);
    return true;
}

} // namespace

void prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        heif_init(nullptr);
        bmff = Exiv2::enableBMFF(true);
    });
}

bool bmffEnabled() {
    prepare();
    return bmff;
}

namespace {

// An ISO base media file (QuickTime, MP4: what phones and most cameras write) says so in the
// "ftyp" box it starts with. Such a file goes straight to the demuxer FFmpeg's probe would pick
// for it anyway, instead of every demuxer being asked to recognise its first bytes.
const AVInputFormat* isoMediaFormat(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return nullptr;
    }
    char head[8] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head + 4, "ftyp", 4) != 0) {
        return nullptr;
    }
    return av_find_input_format("mov");
}

} // namespace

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
    const int status = avformat_open_input(&opened, url.c_str(), isoMediaFormat(file), &options);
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

heif_error readHeif(heif_context* context, const std::filesystem::path* file,
                    std::string_view bytes) {
    if (file != nullptr) {
        return heif_context_read_from_file(context, file->c_str(), nullptr);
    }
    return heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr);
}

Exiv2::Image::AutoPtr openExiv2(const std::filesystem::path* file, std::string_view bytes) {
    if (file != nullptr) {
        // A FileIo of our own: given a string, Exiv2 would treat "http://…" and similar as URLs.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(file->string()));
        return Exiv2::ImageFactory::open(std::move(io));
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        return Exiv2::Image::AutoPtr();
    }
    // MemIo reads the bytes where they are; it copies them only if written to.
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                     static_cast<long>(bytes.size()));
}

namespace {

bool heifVerdict(std::vector<char> head, const std::filesystem::path* file,
                 std::string_view bytes) {
    const auto verdict = heif_check_filetype(reinterpret_cast<const std::uint8_t*>(head.data()),
                                             static_cast<int>(head.size()));
    if (verdict == heif_filetype_yes_supported) {
        return true;
    }
    // libheif answers "maybe" (or "unsupported") for the generic brands; only opening the file
    // tells whether it holds an image libheif can read.
    return verdict != heif_filetype_no && claimsGenericImageBrand(brands(head)) &&
           libheifOpens(file, bytes);
}

} // namespace

bool looksLikeHeif(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> head(64);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return heifVerdict(std::move(head), &file, {});
}

bool bytesLookLikeHeif(std::string_view bytes) {
    const std::string_view start = bytes.substr(0, 64);
    return heifVerdict(std::vector<char>(start.begin(), start.end()), nullptr, bytes);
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

Exiv2::XmpData heifXmp(heif_image_handle* handle) {
    Exiv2::XmpData xmp;
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, "mime");
    if (count <= 0) {
        return xmp;
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, "mime", ids.data(), count);
    for (const heif_item_id id : ids) {
        const char* contentType = heif_image_handle_get_metadata_content_type(handle, id);
        if (contentType == nullptr || std::string_view(contentType) != "application/rdf+xml") {
            continue;
        }
        const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size == 0 || size > maxXmpBytes) {
            continue;
        }
        std::string packet(size, '\0');
        if (heif_image_handle_get_metadata(handle, id, packet.data()).code != heif_error_Ok) {
            continue;
        }
        Exiv2::XmpData decoded;
        if (Exiv2::XmpParser::decode(decoded, packet) == 0) {
            for (const auto& datum : decoded) {
                xmp.add(datum);
            }
        }
    }
    return xmp;
}

} // namespace harbory::MediaDecoders
