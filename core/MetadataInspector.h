// Verdicts on files written into the archive: whether an image opens and what its pixel size
// is, whether it has exactly the expected or at least a minimum resolution, and whether a movie
// has a video track and a real duration. Also decides which of these checks an original gets.
//
// Every operation only reads the file, never throws and turns every problem (missing file,
// directory, unreadable, truncated or unsupported data) into false or no result. All are free of
// shared state and may run on any thread, several at once. The image checks read headers and
// walk the file's structure without decoding pixels; isReadableVideo blocks its caller while the
// movie's header is probed, so callers holding a lock release it around the call.
#pragma once

#include "core/ImageMetadata.h"
#include "core/IntegrityCheck.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace harbory::MetadataInspector {

// readableVideo for any video (edited or not), minimumResolution for an edited photo (the edit
// may be cropped), fullResolution otherwise.
IntegrityCheck originalCheck(bool isVideo, bool hasEdited) noexcept;

// The primary image's facts, or no result when the file is not a complete image of a supported
// type (JPEG, PNG, TIFF and TIFF-based camera RAW, WebP, GIF, HEIF/HEIC/AVIF and a few more).
// Sizes are as stored in the file; a size the header does not give reads as 0.
std::optional<ImageMetadata> read(const std::filesystem::path& file) noexcept;
// read() without the walk through the file's structure that proves it complete (the whole of a
// JPEG's compressed data): only the header is read. Only for a file whose bytes are known to be
// exactly those of a file read() accepted, such as a copy whose digest equals the source's.
std::optional<ImageMetadata> readHeader(const std::filesystem::path& file) noexcept;
// The same as read() for a whole file's bytes already in memory (nothing is read from disk).
std::optional<ImageMetadata> readBytes(std::string_view bytes) noexcept;

// read() gives a size of at least 1×1.
bool isReadableImage(const std::filesystem::path& file) noexcept;

// The image is exactly expectedWidth×expectedHeight in either orientation. An expectation below
// 1 in either direction means there is nothing to compare with: true without reading the file.
bool matchesFullResolution(const std::filesystem::path& file, std::int64_t expectedWidth,
                           std::int64_t expectedHeight) noexcept;

// The image is at least minWidth×minHeight in either orientation. A minimum below 1 in either
// direction asks only for a readable image of at least 1×1.
bool meetsOrExceedsResolution(const std::filesystem::path& file, std::int64_t minWidth,
                              std::int64_t minHeight) noexcept;

// The same three verdicts on what read() answered for a file, so that one read serves a check
// and the pixel size kept afterwards.
bool isReadableImage(const std::optional<ImageMetadata>& metadata) noexcept;
bool matchesFullResolution(const std::optional<ImageMetadata>& metadata, std::int64_t expectedWidth,
                           std::int64_t expectedHeight) noexcept;
bool meetsOrExceedsResolution(const std::optional<ImageMetadata>& metadata, std::int64_t minWidth,
                              std::int64_t minHeight) noexcept;

// The file is a regular file holding a movie with a video track (cover art does not count), a
// finite duration above zero and all of its indexed sample data present.
bool isReadableVideo(const std::filesystem::path& file) noexcept;

} // namespace harbory::MetadataInspector
