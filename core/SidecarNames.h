// Which files beside a photo describe it, by name alone:
// - XMP sidecars as darktable, digiKam and RawTherapee write them ("IMG_1234.CR2.xmp") and as
//   other editors do ("IMG_1234.xmp");
// - Google Takeout's JSON files: "photo.jpg.json" and, in newer exports,
//   "photo.jpg.supplemental-metadata.json". Takeout cuts a JSON file's name before ".json" to
//   46 characters, so "a-long-name.jpg.supplemental-metadata" may end after any of its
//   characters; a duplicate's number moves behind the cut ("photo(1).jpg" is described by
//   "photo.jpg(1).json"); and older exports also wrote "photo.json".
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harbory::SidecarNames {

// The length Takeout cuts a JSON file's name to, before ".json".
inline constexpr std::size_t takeoutNameLimit = 46;

// "xmp" or "json" extension, ignoring ASCII case.
bool isXmpName(std::string_view name);
bool isJsonName(std::string_view name);

// The XMP sidecar names of a media file, most specific first, in lower case (compare without
// regard to ASCII case): "img_1234.cr2.xmp", "img_1234.xmp".
std::vector<std::string> xmpNamesOf(std::string_view mediaName);

// The JSON name is one Takeout gives the media file.
bool isTakeoutSidecarOf(std::string_view jsonName, std::string_view mediaName);

// Every JSON name Takeout gives `mediaName` starts with this text (byte-wise): look only at
// those.
std::string takeoutPrefixOf(std::string_view mediaName);

// ASCII lower case, the comparison of names that file systems and apps disagree on.
std::string lowerAscii(std::string_view text);

} // namespace harbory::SidecarNames
