// Which files beside a photo describe it, by name alone, and what they are called in the archive:
// - XMP sidecars as darktable, digiKam and RawTherapee write them ("IMG_1234.CR2.xmp") and as
//   other editors do ("IMG_1234.xmp"); RawTherapee's ".pp3", DxO's ".dop" and the phone's
//   ".AAE" adjustments, in the same two forms;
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
// An editor's sidecar: "xmp", "pp3", "dop" or "aae" extension, ignoring ASCII case.
bool isEditorSidecarName(std::string_view name);

// The XMP sidecar names of a media file, most specific first, in lower case (compare without
// regard to ASCII case): "img_1234.cr2.xmp", "img_1234.xmp".
std::vector<std::string> xmpNamesOf(std::string_view mediaName);

// The editor sidecar names of a media file (every extension isEditorSidecarName takes, each in
// both forms, the full name's first), in lower case.
std::vector<std::string> editorNamesOf(std::string_view mediaName);

// The JSON name is one Takeout gives the media file.
bool isTakeoutSidecarOf(std::string_view jsonName, std::string_view mediaName);

// Every JSON name Takeout gives `mediaName` starts with this text (byte-wise): look only at
// those.
std::string takeoutPrefixOf(std::string_view mediaName);

// The archive name of `sidecarName`, which describes the library file `describedName` archived
// as `archivedName`: the same form, built on the archived name, so that editors find it beside
// the archived file again.
//   "IMG_1.CR2.xmp"  for "IMG_1.CR2" archived as "20230101_120000_IMG_1.CR2"
//                    -> "20230101_120000_IMG_1.CR2.xmp"
//   "IMG_1.xmp"      -> "20230101_120000_IMG_1.xmp" (the base-name form stays one)
//   "p.jpg.supplemental-metadata.json" -> "<archived>.supplemental-metadata.json"
// A name in neither form (a Takeout name cut inside the media name, a duplicate's number moved
// behind the extension) becomes the archived name plus its last extension ("<archived>.json"). The
// prefixes compare without regard to ASCII case; the sidecar's own spelling of what follows
// is kept.
std::string archivedName(std::string_view sidecarName, std::string_view describedName,
                         std::string_view archivedName);

// The name an earlier version of the archived sidecar `name` is kept under when a newer one
// takes its place: `number` goes before the last extension ("A.CR2.xmp", 2 -> "A.CR2.2.xmp").
// No editor takes that for the photo's sidecar ("A.CR2.2" names no file), so the newest version
// alone is found under the name they look for.
std::string versionedName(std::string_view name, int number);

// ASCII lower case, the comparison of names that file systems and apps disagree on.
std::string lowerAscii(std::string_view text);

} // namespace harbory::SidecarNames
