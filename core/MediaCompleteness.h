// Cheap structural checks that a media file holds every byte its own structure announces, so
// that a copy cut short is caught without decoding the picture. Each check walks the format's
// markers, chunks or boxes (the JPEG one also reads through the compressed data to find its end
// marker) and answers false for a missing, unreadable, malformed or truncated file; none throws.
//
// Stateless; any thread may call them at the same time.
#pragma once

#include <filesystem>
#include <string_view>

namespace harbory::MediaCompleteness {

// JPEG: segments and entropy-coded data up to the end-of-image marker. Bytes after that marker
// (such as a movie appended by a phone) are not looked at.
bool jpegIsComplete(const std::filesystem::path& file) noexcept;

// PNG: the chunk sequence up to and including IEND.
bool pngIsComplete(const std::filesystem::path& file) noexcept;

// GIF: the block sequence up to the trailer byte.
bool gifIsComplete(const std::filesystem::path& file) noexcept;

// RIFF (WebP): the size in the RIFF header fits in the file.
bool riffIsComplete(const std::filesystem::path& file) noexcept;

// ISO base media files (HEIF, AVIF, MP4, MOV): every top-level box fits in the file.
bool isoBoxesAreComplete(const std::filesystem::path& file) noexcept;

enum class Structure { jpeg, png, gif, riff, isoBoxes };

// The check above for `structure`, on a whole file's bytes already read into memory.
bool bytesAreComplete(Structure structure, std::string_view bytes) noexcept;

} // namespace harbory::MediaCompleteness
