#include "core/MediaCompleteness.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace harbory::MediaCompleteness {
namespace {

// Sequential reader over a file with its own buffer, so that long runs of compressed data can be
// searched with memchr instead of one call per byte.
class ByteReader {
public:
    explicit ByteReader(const std::filesystem::path& path)
        : file_(std::fopen(path.c_str(), "rb")), buffer_(64 * 1024), memory_(buffer_.data()) {
        if (file_ == nullptr) {
            return;
        }
        if (fseeko(file_, 0, SEEK_END) == 0) {
            const off_t end = ftello(file_);
            if (end >= 0 && fseeko(file_, 0, SEEK_SET) == 0) {
                size_ = static_cast<std::uint64_t>(end);
                open_ = true;
            }
        }
    }
    // Over bytes already in memory, which must outlive the reader.
    explicit ByteReader(std::string_view bytes)
        : file_(nullptr), memory_(reinterpret_cast<const unsigned char*>(bytes.data())),
          open_(true), size_(bytes.size()), filled_(bytes.size()) {}
    ~ByteReader() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    bool isOpen() const { return open_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return bufferStart_ + cursor_; }

    // The next byte, or -1 at the end of the file or on a read error.
    int next() {
        if (cursor_ == filled_ && !refill()) {
            return -1;
        }
        return memory_[cursor_++];
    }

    // Moves `count` bytes ahead; false when that would pass the end of the file.
    bool skip(std::uint64_t count) {
        const std::uint64_t here = position();
        if (count > size_ - here) {
            return false;
        }
        const std::uint64_t target = here + count;
        if (target <= bufferStart_ + filled_) {
            cursor_ = static_cast<std::size_t>(target - bufferStart_);
            return true;
        }
        if (file_ == nullptr ||
            target > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
            fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) {
            return false;
        }
        bufferStart_ = target;
        cursor_ = filled_ = 0;
        return true;
    }

    // Consumes bytes up to and including the next one equal to `value`; false at the end.
    bool skipPast(unsigned char value) {
        for (;;) {
            if (cursor_ == filled_ && !refill()) {
                return false;
            }
            const unsigned char* start = memory_ + cursor_;
            const auto* found =
                static_cast<const unsigned char*>(std::memchr(start, value, filled_ - cursor_));
            if (found != nullptr) {
                cursor_ += static_cast<std::size_t>(found - start) + 1;
                return true;
            }
            cursor_ = filled_;
        }
    }

    // Reads `bytes` bytes (at most 8) as an unsigned number in the given byte order.
    bool readNumber(int bytes, bool bigEndian, std::uint64_t& value) {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int byte = next();
            if (byte < 0) {
                return false;
            }
            const auto part = static_cast<std::uint64_t>(byte);
            value = bigEndian ? (value << 8) | part : value | (part << (8 * i));
        }
        return true;
    }

    bool expect(const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (next() != static_cast<unsigned char>(bytes[i])) {
                return false;
            }
        }
        return true;
    }

private:
    bool refill() {
        if (file_ == nullptr) {
            return false; // everything is in memory from the start
        }
        bufferStart_ += filled_;
        cursor_ = 0;
        filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        return filled_ > 0;
    }

    std::FILE* file_;
    std::vector<unsigned char> buffer_;
    // The buffer, or the bytes in memory.
    const unsigned char* memory_;
    bool open_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t bufferStart_ = 0;
    std::size_t cursor_ = 0;
    std::size_t filled_ = 0;
};

constexpr int jpegEndOfImage = 0xD9;
constexpr int jpegStartOfScan = 0xDA;

bool isJpegStandaloneMarker(int marker) {
    return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
}

// The next marker code after any stray bytes and 0xFF fill bytes; -1 at the end of the file.
int nextJpegMarker(ByteReader& reader) {
    for (;;) {
        if (!reader.skipPast(0xFF)) {
            return -1;
        }
        int code = reader.next();
        while (code == 0xFF) {
            code = reader.next();
        }
        if (code != 0x00) {
            return code;
        }
    }
}

// Reads through entropy-coded data, where 0xFF 0x00 is a data byte and restart markers belong
// to the data, and answers the marker that ends it.
int markerAfterEntropyData(ByteReader& reader) {
    for (;;) {
        const int code = nextJpegMarker(reader);
        if (code < 0 || !(code >= 0xD0 && code <= 0xD7)) {
            return code;
        }
    }
}

bool jpegComplete(ByteReader& reader) {
    if (reader.next() != 0xFF || reader.next() != 0xD8) {
        return false;
    }
    int marker = nextJpegMarker(reader);
    for (;;) {
        if (marker < 0) {
            return false;
        }
        if (marker == jpegEndOfImage) {
            return true;
        }
        if (isJpegStandaloneMarker(marker)) {
            marker = nextJpegMarker(reader);
            continue;
        }
        std::uint64_t length = 0;
        if (!reader.readNumber(2, true, length) || length < 2 || !reader.skip(length - 2)) {
            return false;
        }
        marker =
            marker == jpegStartOfScan ? markerAfterEntropyData(reader) : nextJpegMarker(reader);
    }
}

bool pngComplete(ByteReader& reader) {
    if (!reader.expect("\x89PNG\r\n\x1a\n", 8)) {
        return false;
    }
    for (;;) {
        std::uint64_t length = 0;
        std::uint64_t type = 0;
        if (!reader.readNumber(4, true, length) || !reader.readNumber(4, true, type) ||
            length > 0x7FFFFFFFu || !reader.skip(length + 4)) {
            return false;
        }
        if (type == 0x49454E44u) { // "IEND"
            return true;
        }
    }
}

// GIF data sub-blocks: length-prefixed runs ending with an empty one.
bool skipGifSubBlocks(ByteReader& reader) {
    for (;;) {
        const int length = reader.next();
        if (length < 0) {
            return false;
        }
        if (length == 0) {
            return true;
        }
        if (!reader.skip(static_cast<std::uint64_t>(length))) {
            return false;
        }
    }
}

bool skipGifColorTable(ByteReader& reader, int packedFields) {
    if ((packedFields & 0x80) == 0) {
        return true;
    }
    return reader.skip(3u << ((packedFields & 0x07) + 1));
}

bool gifComplete(ByteReader& reader) {
    if (!reader.expect("GIF", 3) || !reader.skip(3 + 4)) {
        return false;
    }
    const int screenFields = reader.next();
    if (screenFields < 0 || !reader.skip(2) || !skipGifColorTable(reader, screenFields)) {
        return false;
    }
    for (;;) {
        switch (reader.next()) {
        case 0x3B: // trailer
            return true;
        case 0x21: // extension: label, then sub-blocks
            if (reader.next() < 0 || !skipGifSubBlocks(reader)) {
                return false;
            }
            break;
        case 0x2C: { // image: descriptor, local colour table, LZW code size, sub-blocks
            if (!reader.skip(8)) {
                return false;
            }
            const int imageFields = reader.next();
            if (imageFields < 0 || !skipGifColorTable(reader, imageFields) || reader.next() < 0 ||
                !skipGifSubBlocks(reader)) {
                return false;
            }
            break;
        }
        default:
            return false;
        }
    }
}

bool riffComplete(ByteReader& reader) {
    std::uint64_t declared = 0;
    if (!reader.expect("RIFF", 4) || !reader.readNumber(4, false, declared) || declared < 4) {
        return false;
    }
    return declared <= reader.size() - 8;
}

bool isoBoxesComplete(ByteReader& reader) {
    bool sawBox = false;
    for (;;) {
        const std::uint64_t start = reader.position();
        const std::uint64_t remaining = reader.size() - start;
        if (remaining < 8) {
            // A few bytes of padding after the last box carry nothing.
            return sawBox;
        }
        std::uint64_t size = 0;
        std::uint64_t type = 0;
        if (!reader.readNumber(4, true, size) || !reader.readNumber(4, true, type)) {
            return false;
        }
        std::uint64_t header = 8;
        if (size == 1) {
            if (!reader.readNumber(8, true, size)) {
                return false;
            }
            header = 16;
        } else if (size == 0) {
            return true; // the last box, running to the end of the file
        }
        if (size < header || size > remaining || !reader.skip(size - header)) {
            return false;
        }
        sawBox = true;
    }
}

template <typename Check> bool checkFile(const std::filesystem::path& file, Check check) noexcept {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            return false;
        }
        ByteReader reader(file);
        return reader.isOpen() && check(reader);
    } catch (...) {
        return false;
    }
}

} // namespace

bool bytesAreComplete(Structure structure, std::string_view bytes) noexcept {
    try {
        ByteReader reader(bytes);
        switch (structure) {
        case Structure::jpeg:
            return jpegComplete(reader);
        case Structure::png:
            return pngComplete(reader);
        case Structure::gif:
            return gifComplete(reader);
        case Structure::riff:
            return riffComplete(reader);
        case Structure::isoBoxes:
            return isoBoxesComplete(reader);
        }
    } catch (...) {
    }
    return false;
}

bool jpegIsComplete(const std::filesystem::path& file) noexcept {
    return checkFile(file, jpegComplete);
}

bool pngIsComplete(const std::filesystem::path& file) noexcept {
    return checkFile(file, pngComplete);
}

bool gifIsComplete(const std::filesystem::path& file) noexcept {
    return checkFile(file, gifComplete);
}

bool riffIsComplete(const std::filesystem::path& file) noexcept {
    return checkFile(file, riffComplete);
}

bool isoBoxesAreComplete(const std::filesystem::path& file) noexcept {
    return checkFile(file, isoBoxesComplete);
}

} // namespace harbory::MediaCompleteness
