// Where every file of an exported asset lands inside the archive root and what it is called:
// date folders, time-stamped names, companion names for edited versions and paired videos, the
// date used for assets without a usable creation date, and the stable token that keeps a name
// unique when it would collide with another asset's file.
//
// Pure functions of their arguments plus the process's local time zone (read through the C
// library, so TZ set before the call is honoured); none of them touches the disk and none fails.
// Safe on any thread, as long as nobody changes TZ concurrently.
#pragma once

#include "core/Timestamp.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory::ArchiveLayout {

// The date given to assets without a usable creation date: 1970-01-01 12:00:00 UTC. Being noon
// UTC, it falls on 1 January 1970 in every zone from UTC-12 to UTC+11.
inline constexpr Timestamp undatedFallback = timestampFromSeconds(43200.0);

// The creation date when it lies between 1970-01-01T00:00:00Z and `now` plus one day (both
// inclusive); otherwise, and when there is none, `undatedFallback`.
Timestamp archivalDate(std::optional<Timestamp> creationDate, Timestamp now);

// Local-time texts of `date` ("yyyy", "yyyy-MM", "yyyy/yyyy-MM/yyyy-MM-dd"), Gregorian calendar,
// ASCII digits. Fractions of a second are dropped towards the earlier second. Instants outside
// the years 0001 to 9999 are clamped to those years; not-a-number formats as `undatedFallback`.
std::string year(Timestamp date);
std::string yearMonth(Timestamp date);
std::string relativeFolder(Timestamp date);

// "yyyyMMdd_HHmmss", "_" and the sanitized original file name, e.g. 20230715_143012_IMG_1234.HEIC.
// The stamp prefix is also what keeps names such as "." or ".." from ever forming a whole
// component. A name that would pass 222 bytes is shortened (on a character boundary) to fit, its
// extension to 16 bytes, so that every name derived from it stays within 255 bytes.
std::string fileName(Timestamp date, std::string_view originalFilename);

// root/yyyy/yyyy-MM/yyyy-MM-dd/fileName. Creates nothing on disk.
std::filesystem::path destinationURL(const std::filesystem::path& root, Timestamp date,
                                     std::string_view originalFilename);

// `text` made safe for use inside one path component, judged per grapheme cluster: a cluster
// that contains one of / \ : ? * | " < > or a code point below U+0020 becomes one "_"; every other
// cluster is kept. An empty text gives "_". Ill-formed UTF-8 is read with U+FFFD in place of the
// bad bytes, so the result is always well-formed UTF-8. Dots are kept, so "." and ".." come back
// unchanged: callers put the result after a prefix, never use it as a component on its own.
std::string sanitizedComponent(std::string_view text);

// 8 lowercase hexadecimal digits: the low 32 bits of 64-bit FNV-1a over the UTF-8 bytes. Depends
// only on `text`, so an asset gets the same token on every run and machine.
std::string stableToken(std::string_view text);

// The extension of a name is the text after the last "." of its last path component, unless that
// "." starts the component; the base is the name without the extension and that ".".

// base_token.extension, or base_token when there is no extension.
std::string disambiguated(std::string_view fileName, std::string_view token);

// The edited version's name: the original archive name's base, "_edited" and, when the edited
// resource's own name has an extension, "." and that extension sanitized.
std::string editedFileName(std::string_view forOriginalFileName,
                           std::string_view editedOriginalFilename);

// The paired video's name: the photo archive name's base, ".", and the video's sanitized
// extension, or "mov" when the video's name has none.
std::string pairedVideoFileName(std::string_view forPhotoFileName,
                                std::string_view videoOriginalFilename);

// `of` relative to the root `under` ("/" separators, no leading "/"), whether or not the root is
// given with a trailing "/". A path outside the root gives only its last component, never an
// absolute path.
std::string relativePath(const std::filesystem::path& of, const std::filesystem::path& under);

} // namespace harbory::ArchiveLayout
