/*
 * Paints a gradient picture in memory, encodes it as JPEG or PNG, and can splice a marker into the
 * encoded bytes. picture() runs paint() and one encoder on a cache miss and keeps the encoded
 * result, not the pixels. markedPicture() builds on that cached result and returns an altered
 * copy, so many distinct files cost one encoding. rawLike() goes its own way: it paints a small
 * preview and lays out a TIFF by hand, computing offsets first and then writing the bytes in
 * exactly that order. The C libraries report errors by longjmp, which the encoders turn into
 * GeneratorError.
 */
#include "tools/libgen/ImageFactory.h"

#include "tools/libgen/GeneratorError.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace harbory::libgen {
namespace {

struct Colour {
    float r, g, b;
};

constexpr std::array<std::pair<Colour, Colour>, 8> kPalettes{{
    {{250, 130, 60}, {70, 25, 120}},  // sunset
    {{20, 80, 160}, {205, 230, 240}}, // sea
    {{30, 90, 40}, {205, 220, 120}},  // meadow
    {{235, 210, 160}, {120, 80, 40}}, // sand
    {{10, 15, 40}, {90, 110, 170}},   // night
    {{240, 170, 190}, {140, 40, 80}}, // rose
    {{60, 60, 60}, {215, 215, 215}},  // grey
    {{0, 110, 120}, {240, 200, 90}},  // lagoon
}};

// RGB pixels of a generated picture. Grain makes JPEG sizes vary like real photos; PNGs stay
// smooth like screenshots so they compress to a sensible size.
std::vector<unsigned char> paint(int width, int height, int variant, bool grain) {
    // Three bytes per pixel, rows packed without padding; both encoders compute their row stride
    // as width * 3 and depend on this.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height) * 3);
    // The modulo lets variants above 7 reuse the palettes: variant 9 paints with entry 1.
    const auto& [from, to] = kPalettes[static_cast<std::size_t>(variant) % kPalettes.size()];
    const int direction = variant % 4;
    // The disc moves right as the variant grows: its centre is at 25% of the width for variant 0
    // and at 74% for variant 7.
    const float cx = static_cast<float>(width) * (0.25f + 0.07f * static_cast<float>(variant));
    const float cy = static_cast<float>(height) * (0.35f + 0.04f * static_cast<float>(variant % 5));
    const float radius = 0.22f * static_cast<float>(std::min(width, height));
    // Grain strength is 2, 4, 6 or 8 levels either way; 0 switches the noise off altogether.
    const int amplitude = grain ? 2 + 2 * (variant % 4) : 0;
    // Seeding from the variant makes the same arguments give the same pixels on each run. The
    // xorshift steps below could never leave a state of zero; variants 0 to 7 all start from a
    // nonzero one.
    std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(variant) * 2654435761u;
    // The largest value of x + y, so the diagonal gradients end at exactly 1. The lower bound of 1
    // avoids dividing by zero for a 1 x 1 picture.
    const float span = static_cast<float>(std::max(1, width + height - 2));

    unsigned char* out = pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float t = 0;
            switch (direction) {
            case 0:
                t = static_cast<float>(x) / static_cast<float>(std::max(1, width - 1));
                break;
            case 1:
                t = static_cast<float>(y) / static_cast<float>(std::max(1, height - 1));
                break;
            case 2:
                t = static_cast<float>(x + y) / span;
                break;
            default:
                t = static_cast<float>(width - 1 - x + y) / span;
                break;
            }
            float dx = static_cast<float>(x) - cx;
            float dy = static_cast<float>(y) - cy;
            // Squared distances are compared to spare a square root per pixel.
            float light = dx * dx + dy * dy < radius * radius ? 0.35f : 0.0f;
            int offset = 0;
            if (amplitude > 0) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                // Maps the noise to the range -amplitude to +amplitude: with amplitude 2, the
                // remainder 0 to 4 becomes -2 to 2. One offset serves all three channels, so grain
                // changes the brightness and hardly the hue.
                offset = static_cast<int>(noise % static_cast<std::uint32_t>(2 * amplitude + 1)) -
                         amplitude;
            }
            auto channel = [&](float a, float b) {
                float value = a + (b - a) * t;
                // Inside the disc the colour moves 35% of the way to white: 100 becomes 100 + 155
                // * 0.35 = 154.25, stored as 154 before grain.
                value += (255.0f - value) * light;
                // The clamp matters at the ends of the range: a channel at 0 with an offset of -8
                // would otherwise wrap to 248.
                return static_cast<unsigned char>(
                    std::clamp(static_cast<int>(value) + offset, 0, 255));
            };
            out[0] = channel(from.r, to.r);
            out[1] = channel(from.g, to.g);
            out[2] = channel(from.b, to.b);
            out += 3;
        }
    }
    return pixels;
}

// The manager must stay the first member: libjpeg only hands back a pointer to it, and jpegFailed
// casts that pointer to the whole struct.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's default error_exit, which ends the process. It must not return, so
// it saves the message and jumps back into encodeJpegRaw.
void jpegFailed(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Encodes into a malloc'd buffer. Only plain C objects live between setjmp and longjmp.
bool encodeJpegRaw(const unsigned char* pixels, int width, int height, unsigned char** buffer,
                   unsigned long* size, char* message) {
    jpeg_compress_struct info;
    JpegFailure failure;
    // jpeg_std_error fills in every handler, so error_exit can only be replaced after it.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    // The jump target has to be set before the first libjpeg call that can fail. The message is
    // copied out because `failure` dies with this frame; `message` must have room for
    // JMSG_LENGTH_MAX characters.
    if (setjmp(failure.jump)) {
        std::memcpy(message, failure.message, sizeof failure.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also choose a quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto stride = static_cast<std::size_t>(width) * 3;
    // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        // The cast is needed because libjpeg's row type is not const; the compressor only reads
        // the row.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::string encodeJpeg(const std::vector<unsigned char>& pixels, int width, int height) {
    // Starting from null makes jpeg_mem_dest allocate the output with malloc, hence the free below
    // instead of delete.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    bool ok = encodeJpegRaw(pixels.data(), width, height, &buffer, &size, message);
    std::string bytes;
    if (ok) {
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    }
    std::free(buffer);
    if (!ok) {
        throw GeneratorError(std::string("JPEG encoding failed: ") + message);
    }
    return bytes;
}

// libpng calls this for each piece of output; the io pointer is the string given to
// png_set_write_fn.
void appendPngData(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char*>(data), length);
}

bool encodePngRaw(const unsigned char* pixels, int width, int height, std::string* bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on an error in any later call, and the short circuit sends a failed
    // info allocation down the same clean-up path. What was already appended to `bytes` stays
    // there, but encodePng throws and drops it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, appendPngData, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    const auto stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string encodePng(const std::vector<unsigned char>& pixels, int width, int height) {
    std::string bytes;
    if (!encodePngRaw(pixels.data(), width, height, &bytes)) {
        throw GeneratorError("PNG encoding failed");
    }
    return bytes;
}

// Little-endian TIFF building blocks.
class TiffWriter {
public:
    void u16(std::uint16_t value) {
        bytes_.push_back(static_cast<char>(value & 0xFF));
        bytes_.push_back(static_cast<char>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value & 0xFFFF));
        u16(static_cast<std::uint16_t>(value >> 16));
    }
    // Writes one 12-byte directory entry: tag, type, count and a 4-byte field holding either the
    // value or an offset to it. A single short occupies the first two bytes of that field and the
    // rest is zero.
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == kShort && count == 1) {
            u16(static_cast<std::uint16_t>(value));
            u16(0);
        } else {
            u32(value);
        }
    }
    std::string& bytes() { return bytes_; }

    static constexpr std::uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4;

private:
    std::string bytes_;
};

} // namespace

// References into the map stay good because std::map does not move its nodes and nothing here
// erases one. An encoder that throws does so before emplace, so a failure leaves no entry behind.
const std::string& ImageFactory::picture(int width, int height, ImageFormat format, int variant) {
    auto key = std::make_tuple(width, height, static_cast<int>(format), variant);
    auto found = cache_.find(key);
    if (found != cache_.end()) {
        return found->second;
    }
    bool jpeg = format == ImageFormat::jpeg;
    auto pixels = paint(width, height, variant, jpeg);
    auto bytes = jpeg ? encodeJpeg(pixels, width, height) : encodePng(pixels, width, height);
    return cache_.emplace(key, std::move(bytes)).first->second;
}

std::string ImageFactory::markedPicture(int width, int height, ImageFormat format, int variant,
                                        const std::string& marker) {
    const auto& bytes = picture(width, height, format, variant);
    return format == ImageFormat::jpeg ? withJpegComment(bytes, marker)
                                       : withPngText(bytes, "Comment", marker);
}

std::string ImageFactory::withJpegComment(const std::string& jpeg, const std::string& comment) {
    auto byteAt = [&jpeg](std::size_t index) { return static_cast<unsigned char>(jpeg[index]); };
    if (jpeg.size() < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) {
        throw GeneratorError("not a JPEG stream");
    }
    // Decoders expect the JFIF header first, so the comment goes right after it.
    std::size_t at = 2;
    if (jpeg.size() > 6 && byteAt(2) == 0xFF && byteAt(3) == 0xE0) {
        // The segment length is big-endian, sits at byte 4 and counts its own two bytes, so the
        // next segment starts at 4 + length. The usual JFIF header has length 16, which gives
        // offset 20.
        at = 4 + ((std::size_t{byteAt(4)} << 8) | byteAt(5));
    }
    // The length field has 16 bits and includes itself, so longer text has to be cut. A 300-byte
    // comment gives length 302, written as 01 2E.
    auto text = comment.substr(0, 65000);
    auto length = text.size() + 2;
    std::string segment{'\xFF', '\xFE', static_cast<char>(length >> 8),
                        static_cast<char>(length & 0xFF)};
    segment += text;
    std::string result = jpeg;
    result.insert(at, segment);
    return result;
}

std::string ImageFactory::withPngText(const std::string& png, const std::string& keyword,
                                      const std::string& text) {
    // Signature, then the IHDR chunk's length, type, 13 data bytes and CRC: 33 bytes. IHDR has to
    // be the first chunk, so this is the earliest place for another one.
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    if (png.size() < kAfterHeader || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0) {
        throw GeneratorError("not a PNG stream");
    }
    // A tEXt chunk is a keyword of at most 79 bytes, a zero byte and the text without a
    // terminator.
    std::string data = keyword.substr(0, 79) + '\0' + text;
    auto length = static_cast<std::uint32_t>(data.size());
    // The CRC covers type and data but not the length, so those two are joined first. For
    // "Comment" and "abc" the length is 7 + 1 + 3 = 11 and the CRC runs over 15 bytes.
    std::string body = "tEXt" + data;
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
                           static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
    };
    std::string result = png;
    result.insert(kAfterHeader, bigEndian(length) + body + bigEndian(crc));
    return result;
}

std::string ImageFactory::rawLike(int width, int height, int variant,
                                  const std::string& description) {
    // A quarter of the width, at most 512 and at least 16, or the full width of a photo narrower
    // than that. 4000 x 3000 gives 512 x 384; the height is computed in 64 bits so that the
    // product cannot overflow.
    const int previewWidth = std::clamp(width / 4, std::min(16, width), 512);
    const int previewHeight =
        std::max(1, static_cast<int>(std::int64_t{previewWidth} * height / std::max(1, width)));
    auto pixels = paint(previewWidth, previewHeight, variant, true);

    // TIFF counts the terminating zero as part of an ASCII value, so it is made part of each
    // string.
    const std::string make = std::string("Harbory") + '\0';
    const std::string model = std::string("libgen RAW") + '\0';
    const std::string describe = description + '\0';
    // Must equal the number of entry() calls below, because all offsets are derived from it: 2 +
    // 17 * 12 + 4 = 210 bytes of directory after the 8-byte header put the first value at 218.
    constexpr std::uint16_t kEntries = 17;
    const std::uint32_t ifdSize = 2 + kEntries * 12 + 4;
    std::uint32_t at = 8 + ifdSize;
    // Reserves room and returns where it starts, rounding up to an even size because TIFF values
    // begin on word boundaries: 11 bytes take 12.
    auto place = [&at](std::size_t size) {
        std::uint32_t offset = at;
        at += static_cast<std::uint32_t>((size + 1) & ~std::size_t{1});
        return offset;
    };
    const std::uint32_t bitsOffset = place(6);
    const std::uint32_t describeOffset = place(describe.size());
    const std::uint32_t makeOffset = place(make.size());
    const std::uint32_t modelOffset = place(model.size());
    const std::uint32_t uniqueModelOffset = place(model.size());
    const std::uint32_t dataOffset = at;
    const auto dataSize = static_cast<std::uint32_t>(pixels.size());
    const auto pw = static_cast<std::uint32_t>(previewWidth);
    const auto ph = static_cast<std::uint32_t>(previewHeight);

    TiffWriter tiff;
    // The explicit length keeps the embedded zero byte. The 8 that follows is the directory's
    // offset, right behind this header.
    tiff.bytes() = std::string("II*\0", 4);
    tiff.u32(8);
    tiff.u16(kEntries);
    using T = TiffWriter;
    // TIFF requires the entries in ascending tag order, so a new one has to go in its sorted
    // place.
    tiff.entry(254, T::kLong, 1, 0);
    tiff.entry(256, T::kLong, 1, pw);
    tiff.entry(257, T::kLong, 1, ph);
    tiff.entry(258, T::kShort, 3, bitsOffset);
    tiff.entry(259, T::kShort, 1, 1);
    tiff.entry(262, T::kShort, 1, 2);
    tiff.entry(270, T::kAscii, static_cast<std::uint32_t>(describe.size()), describeOffset);
    tiff.entry(271, T::kAscii, static_cast<std::uint32_t>(make.size()), makeOffset);
    tiff.entry(272, T::kAscii, static_cast<std::uint32_t>(model.size()), modelOffset);
    // The whole image is one strip, so the rows per strip equal the height and a single offset and
    // byte count are enough.
    tiff.entry(273, T::kLong, 1, dataOffset);
    tiff.entry(274, T::kShort, 1, 1);
    tiff.entry(277, T::kShort, 1, 3);
    tiff.entry(278, T::kLong, 1, ph);
    tiff.entry(279, T::kLong, 1, dataSize);
    tiff.entry(284, T::kShort, 1, 1);
    tiff.entry(50706, T::kByte, 4, 0x00000401); // DNGVersion 1.4.0.0, stored inline
    tiff.entry(50708, T::kAscii, static_cast<std::uint32_t>(model.size()), uniqueModelOffset);
    // No further directory follows; these four bytes are already counted in ifdSize.
    tiff.u32(0);
    // Repeats the rounding of place() in actual bytes. The values from here on must be written in
    // the order they were placed, or the offsets in the directory point at the wrong data.
    auto pad = [&tiff](const std::string& value) {
        tiff.bytes() += value;
        if (value.size() % 2 != 0) {
            tiff.bytes().push_back('\0');
        }
    };
    tiff.u16(8);
    tiff.u16(8);
    tiff.u16(8);
    pad(describe);
    pad(make);
    pad(model);
    pad(model);
    tiff.bytes().append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    // bytes() returns a reference, so without the move the whole file would be copied.
    return std::move(tiff.bytes());
}

} // namespace harbory::libgen
