#include "core/MetadataInspector.h"

#include "core/MediaCompleteness.h"
#include "core/MediaDecoders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace harbory::MetadataInspector {
namespace {

std::uint64_t fileSizeOrZero(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// DateTimeOriginal lives in the EXIF IFD; TIFF-EP files (DNG and other camera RAW) may keep the
// same tag in IFD0 instead.
bool hasTextDateTimeOriginal(const Exiv2::ExifData& exif) {
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTimeOriginal"}) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found != exif.end() && found->typeId() == Exiv2::asciiString) {
            return true;
        }
    }
    return false;
}

// A file to read by its path, or its whole bytes already in memory (`file` null).
struct Source {
    const std::filesystem::path* file = nullptr;
    std::string_view bytes;
    // False when the bytes are known to be complete, so only the header needs reading.
    bool checkStructure = true;

    std::uint64_t size() const { return file != nullptr ? fileSizeOrZero(*file) : bytes.size(); }
};

bool isComplete(MediaCompleteness::Structure structure, const Source& source) {
    using MediaCompleteness::Structure;
    if (!source.checkStructure) {
        return true;
    }
    if (source.file == nullptr) {
        return MediaCompleteness::bytesAreComplete(structure, source.bytes);
    }
    const std::filesystem::path& file = *source.file;
    switch (structure) {
    case Structure::jpeg:
        return MediaCompleteness::jpegIsComplete(file);
    case Structure::png:
        return MediaCompleteness::pngIsComplete(file);
    case Structure::gif:
        return MediaCompleteness::gifIsComplete(file);
    case Structure::riff:
        return MediaCompleteness::riffIsComplete(file);
    case Structure::isoBoxes:
        return MediaCompleteness::isoBoxesAreComplete(file);
    }
    return false;
}

// --- HEIF family (HEIC, AVIF) through libheif ------------------------------------------------

std::optional<ImageMetadata> readHeif(const Source& source) {
    if (!isComplete(MediaCompleteness::Structure::isoBoxes, source)) {
        return std::nullopt;
    }
    const MediaDecoders::HeifContext context(heif_context_alloc());
    if (!context ||
        MediaDecoders::readHeif(context.get(), source.file, source.bytes).code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return std::nullopt;
    }
    const MediaDecoders::HeifImageHandle handle(rawHandle);

    // libheif answers the size after the file's crop and rotation properties. A rotation by a
    // quarter turn without a crop is undone here so that, as for every other format, the size is
    // the one stored; the comparisons accept either orientation anyway.
    ImageMetadata metadata;
    metadata.pixelWidth = heif_image_handle_get_width(handle.get());
    metadata.pixelHeight = heif_image_handle_get_height(handle.get());
    const int storedWidth = heif_image_handle_get_ispe_width(handle.get());
    const int storedHeight = heif_image_handle_get_ispe_height(handle.get());
    if (storedWidth != storedHeight && metadata.pixelWidth == storedHeight &&
        metadata.pixelHeight == storedWidth) {
        metadata.pixelWidth = storedWidth;
        metadata.pixelHeight = storedHeight;
    }
    const auto blocks = MediaDecoders::heifExifBlocks(handle.get());
    metadata.hasExifDate = std::any_of(blocks.begin(), blocks.end(), hasTextDateTimeOriginal);
    return metadata;
}

// --- Everything else through Exiv2 -----------------------------------------------------------

// Raster formats whose headers Exiv2 reads reliably. Exiv2's ISO-BMFF support is left out
// (its HEIF sizes are those of a tile), and so are its metadata-only types (XMP sidecars, EXV,
// EPS) and the movie containers some builds recognise.
bool isSupportedExiv2Type(int type) {
    switch (type) {
    case Exiv2::ImageType::jpeg:
    case Exiv2::ImageType::png:
    case Exiv2::ImageType::gif:
    case Exiv2::ImageType::webp:
    case Exiv2::ImageType::tiff: // also DNG, NEF, PEF, ARW, SR2, SRW
    case Exiv2::ImageType::cr2:
    case Exiv2::ImageType::crw:
    case Exiv2::ImageType::mrw:
    case Exiv2::ImageType::orf:
    case Exiv2::ImageType::raf:
    case Exiv2::ImageType::rw2:
    case Exiv2::ImageType::psd:
    case Exiv2::ImageType::bmp:
    case Exiv2::ImageType::tga:
    case Exiv2::ImageType::jp2:
        return true;
    default:
        return false;
    }
}

// In TIFF-based files every strip and tile offset counts from the start of the file, so a copy
// cut short leaves some of them pointing past its end.
bool stripsAndTilesFit(const Exiv2::ExifData& exif, std::uint64_t fileSize) {
    for (const Exiv2::Exifdatum& offsets : exif) {
        const std::string tag = offsets.tagName();
        const char* countsTag = tag == "StripOffsets"  ? ".StripByteCounts"
                                : tag == "TileOffsets" ? ".TileByteCounts"
                                                       : nullptr;
        if (countsTag == nullptr) {
            continue;
        }
        const auto counts = exif.findKey(Exiv2::ExifKey("Exif." + offsets.groupName() + countsTag));
        if (counts == exif.end() || counts->count() != offsets.count()) {
            continue;
        }
        for (long i = 0; i < offsets.count(); ++i) {
            const long start = offsets.toLong(i);
            const long length = counts->toLong(i);
            if (start < 0 || length < 0 ||
                static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(length) > fileSize) {
                return false;
            }
        }
    }
    return true;
}

bool structureIsComplete(int type, const Source& source, const Exiv2::Image& image,
                         std::uint64_t fileSize) {
    using MediaCompleteness::Structure;
    switch (type) {
    case Exiv2::ImageType::jpeg:
        return isComplete(Structure::jpeg, source);
    case Exiv2::ImageType::png:
        return isComplete(Structure::png, source);
    case Exiv2::ImageType::gif:
        return isComplete(Structure::gif, source);
    case Exiv2::ImageType::webp:
        return isComplete(Structure::riff, source);
    case Exiv2::ImageType::tiff:
    case Exiv2::ImageType::cr2:
    case Exiv2::ImageType::orf:
    case Exiv2::ImageType::rw2:
        return !source.checkStructure || stripsAndTilesFit(image.exifData(), fileSize);
    default:
        // No cheap structural check; the header alone decides.
        return true;
    }
}

std::optional<ImageMetadata> readWithExiv2(const Source& source) {
    Exiv2::Image::AutoPtr image = MediaDecoders::openExiv2(source.file, source.bytes);
    if (!image.get() || !isSupportedExiv2Type(image->imageType())) {
        return std::nullopt;
    }
    image->readMetadata();
    if (!structureIsComplete(image->imageType(), source, *image, source.size())) {
        return std::nullopt;
    }
    ImageMetadata metadata;
    metadata.pixelWidth = std::max(image->pixelWidth(), 0);
    metadata.pixelHeight = std::max(image->pixelHeight(), 0);
    if (metadata.pixelWidth == 0 && metadata.pixelHeight == 0) {
        // The header describes no image at all, as with a TIFF cut off before its first IFD.
        return std::nullopt;
    }
    metadata.hasExifDate = hasTextDateTimeOriginal(image->exifData());
    return metadata;
}

// --- Movies through libavformat --------------------------------------------------------------

double durationSeconds(const AVFormatContext& context, const AVStream& video) {
    if (context.duration != AV_NOPTS_VALUE) {
        return static_cast<double>(context.duration) / AV_TIME_BASE;
    }
    if (video.duration != AV_NOPTS_VALUE) {
        return static_cast<double>(video.duration) * av_q2d(video.time_base);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The demuxer named the codec of a real video track while reading the header.
bool headerDescribesVideo(const AVFormatContext& context) {
    const AVStream* video = MediaDecoders::firstVideoStream(context);
    return video != nullptr && video->codecpar->codec_id != AV_CODEC_ID_NONE;
}

// A movie whose index sits at the front opens and reports its full duration even when the
// sample data behind the index was cut off; the index itself tells where the samples should be.
bool indexedSamplesPresent(AVFormatContext& context) {
    const std::int64_t fileSize = avio_size(context.pb);
    if (fileSize < 0) {
        return true; // cannot tell
    }
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        AVStream* stream = context.streams[i];
        const int entries = avformat_index_get_entries_count(stream);
        for (int entry = 0; entry < entries; ++entry) {
            const AVIndexEntry* sample = avformat_index_get_entry(stream, entry);
            if (sample != nullptr && sample->pos >= 0 && sample->pos + sample->size > fileSize) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

IntegrityCheck originalCheck(bool isVideo, bool hasEdited) noexcept {
    if (isVideo) {
        return IntegrityCheck::readableVideo;
    }
    return hasEdited ? IntegrityCheck::minimumResolution : IntegrityCheck::fullResolution;
}

namespace {

// Images whose every byte the check reads anyway, up to this size, are read whole, once, and
// inspected in memory: by its path, the format test, Exiv2 and the completeness check would
// open a file four or five times between them. Larger ones (camera RAW, panoramas) are read
// where they lie rather than held in memory.
constexpr std::size_t wholeReadLimit = std::size_t{16} << 20;
// When only the header is wanted, a file this small is still read whole: its header is most of
// it. Of a larger one only what the header readers ask for is read.
constexpr std::size_t headerReadLimit = std::size_t{64} << 10;

enum class WholeRead { read, notRegular, tooLarge };

// Reads the regular file at `file` (links followed) into `bytes` when it is no larger than
// `limit`.
WholeRead readWhole(const std::filesystem::path& file, std::size_t limit, std::string& bytes) {
    // Non-blocking, so that a pipe at the path is refused instead of waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return WholeRead::notRegular;
    }
    struct stat info {};
    WholeRead result = WholeRead::read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = WholeRead::notRegular;
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        result = WholeRead::tooLarge;
    } else {
        // One byte more than the size, so a file that grew since is seen to have.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        if (filled > static_cast<std::size_t>(info.st_size)) {
            result = WholeRead::tooLarge;
        }
        bytes.resize(filled);
    }
    ::close(fd);
    return result;
}

std::optional<ImageMetadata> readFile(const std::filesystem::path& file,
                                      bool checkStructure) noexcept {
    try {
        MediaDecoders::prepare();
        std::string bytes;
        switch (readWhole(file, checkStructure ? wholeReadLimit : headerReadLimit, bytes)) {
        case WholeRead::notRegular:
            return std::nullopt;
        case WholeRead::read: {
            const Source source{nullptr, bytes, checkStructure};
            return MediaDecoders::bytesLookLikeHeif(bytes) ? readHeif(source)
                                                           : readWithExiv2(source);
        }
        case WholeRead::tooLarge:
            break;
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            return std::nullopt;
        }
        const Source source{&file, {}, checkStructure};
        return MediaDecoders::looksLikeHeif(file) ? readHeif(source) : readWithExiv2(source);
    } catch (...) {
        // Exiv2 reports unknown and malformed files by throwing.
        return std::nullopt;
    }
}

} // namespace

std::optional<ImageMetadata> read(const std::filesystem::path& file) noexcept {
    return readFile(file, true);
}

std::optional<ImageMetadata> readHeader(const std::filesystem::path& file) noexcept {
    return readFile(file, false);
}

std::optional<ImageMetadata> readBytes(std::string_view bytes) noexcept {
    try {
        MediaDecoders::prepare();
        const Source source{nullptr, bytes};
        return MediaDecoders::bytesLookLikeHeif(bytes) ? readHeif(source) : readWithExiv2(source);
    } catch (...) {
        return std::nullopt;
    }
}

bool isReadableImage(const std::optional<ImageMetadata>& metadata) noexcept {
    return metadata && metadata->pixelWidth >= 1 && metadata->pixelHeight >= 1;
}

bool matchesFullResolution(const std::optional<ImageMetadata>& metadata, std::int64_t expectedWidth,
                           std::int64_t expectedHeight) noexcept {
    if (expectedWidth < 1 || expectedHeight < 1) {
        return true;
    }
    if (!metadata) {
        return false;
    }
    const std::int64_t width = metadata->pixelWidth;
    const std::int64_t height = metadata->pixelHeight;
    return (width == expectedWidth && height == expectedHeight) ||
           (width == expectedHeight && height == expectedWidth);
}

bool meetsOrExceedsResolution(const std::optional<ImageMetadata>& metadata, std::int64_t minWidth,
                              std::int64_t minHeight) noexcept {
    if (!metadata) {
        return false;
    }
    const std::int64_t width = metadata->pixelWidth;
    const std::int64_t height = metadata->pixelHeight;
    if (minWidth < 1 || minHeight < 1) {
        return width >= 1 && height >= 1;
    }
    return (width >= minWidth && height >= minHeight) || (width >= minHeight && height >= minWidth);
}

bool isReadableImage(const std::filesystem::path& file) noexcept {
    return isReadableImage(read(file));
}

bool matchesFullResolution(const std::filesystem::path& file, std::int64_t expectedWidth,
                           std::int64_t expectedHeight) noexcept {
    if (expectedWidth < 1 || expectedHeight < 1) {
        return true;
    }
    return matchesFullResolution(read(file), expectedWidth, expectedHeight);
}

bool meetsOrExceedsResolution(const std::filesystem::path& file, std::int64_t minWidth,
                              std::int64_t minHeight) noexcept {
    return meetsOrExceedsResolution(read(file), minWidth, minHeight);
}

bool isReadableVideo(const std::filesystem::path& file) noexcept {
    try {
        const MediaDecoders::MovieContainer context = MediaDecoders::openMovie(file);
        if (!context) {
            return false;
        }
        // A QuickTime or MPEG-4 header already holds the tracks, their codecs and durations and
        // the sample tables; decoding the first frames for the stream info would add nothing the
        // verdict uses and costs most of the check. Other containers may only learn their
        // streams by reading packets.
        const bool isoMedia = std::string_view(context->iformat->name).starts_with("mov,");
        if (!(isoMedia && headerDescribesVideo(*context)) &&
            avformat_find_stream_info(context.get(), nullptr) < 0) {
            return false;
        }
        const AVStream* video = MediaDecoders::firstVideoStream(*context);
        if (video == nullptr) {
            return false;
        }
        const double seconds = durationSeconds(*context, *video);
        if (!std::isfinite(seconds) || !(seconds > 0)) {
            return false;
        }
        // A QuickTime or MPEG-4 file cut short inside its trailing index still opens: FFmpeg
        // reads what there is of a box, so the boxes' own sizes must be checked.
        if (isoMedia && !MediaCompleteness::isoBoxesAreComplete(file)) {
            return false;
        }
        return indexedSamplesPresent(*context);
    } catch (...) {
        return false;
    }
}

} // namespace harbory::MetadataInspector
