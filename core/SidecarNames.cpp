/*
 * Matches sidecar names to media names, and builds new sidecar names, from the text alone without
 * looking at the disk. Most functions first split a name at its last dot and then work on the two
 * parts. Editor and XMP candidates come back in lower case, so they must be compared with
 * lower-cased names, whereas Takeout matching is case-sensitive.
 */
#include "core/SidecarNames.h"

#include <algorithm>
#include <array>
#include <optional>

namespace harbory::SidecarNames {

namespace {

constexpr std::string_view supplemental = ".supplemental-metadata";
constexpr std::string_view json = ".json";
constexpr std::array<std::string_view, 4> editorExtensions = {".xmp", ".pp3", ".dop", ".aae"};

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    // The strict comparison refuses a bare ".xmp", which has nothing before the suffix. Only the
    // text is lowered, so the suffix must be passed in lower case.
    return text.size() > suffix.size() &&
           lowerAscii(text.substr(text.size() - suffix.size())) == suffix;
}

// Both parts are views into the name given to split, so they are valid only while that text lives.
struct MediaName {
    std::string_view stem;      // before the extension's dot
    std::string_view extension; // with its dot; may be empty
};

MediaName split(std::string_view name) {
    const auto dot = name.rfind('.');
    // A leading dot starts a name, not an extension: ".hidden" is all stem, while "a.tar.gz" gives
    // "a.tar" and ".gz".
    if (dot == std::string_view::npos || dot == 0) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// "photo(12)" -> "(12)"; none without such a number at the end.
std::optional<std::string_view> duplicateNumber(std::string_view stem) {
    if (stem.size() < 4 || stem.back() != ')') {
        return std::nullopt;
    }
    const auto open = stem.rfind('(');
    // Refuses a number with nothing before it, as in "(12)", and empty brackets: in "ab()" open is
    // 2, and 2 + 2 reaches the size of 4.
    if (open == std::string_view::npos || open == 0 || open + 2 >= stem.size()) {
        return std::nullopt;
    }
    const std::string_view digits = stem.substr(open + 1, stem.size() - open - 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return stem.substr(open);
}

// The JSON name's text before ".json" describes the media file `stem` + `extension` (its
// duplicate number already taken off both).
bool describes(std::string_view jsonStem, std::string_view stem, std::string_view extension) {
    const std::string name = std::string(stem) + std::string(extension);
    const std::string full = name + std::string(supplemental);
    // For "photo.jpg" the exact forms are "photo.jpg", "photo.jpg.supplemental-metadata" and
    // "photo".
    if (jsonStem == name || jsonStem == full || (!extension.empty() && jsonStem == stem)) {
        return true;
    }
    // Cut short: only a name at least as long as the cut, and the start of the full name.
    return jsonStem.size() >= takeoutNameLimit && std::string_view(full).starts_with(jsonStem);
}

} // namespace

// Changes A to Z only and leaves other bytes, UTF-8 sequences included, as they are. The length
// stays the same whatever the locale.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool isXmpName(std::string_view name) {
    return endsWithIgnoringCase(name, ".xmp");
}

bool isJsonName(std::string_view name) {
    return endsWithIgnoringCase(name, ".json");
}

bool isEditorSidecarName(std::string_view name) {
    return std::any_of(
        editorExtensions.begin(), editorExtensions.end(),
        [&](std::string_view extension) { return endsWithIgnoringCase(name, extension); });
}

// "IMG_1.CR2" gives "img_1.cr2.xmp" and its siblings first, then "img_1.xmp" and its siblings, so
// the more specific names lead.
std::vector<std::string> editorNamesOf(std::string_view mediaName) {
    const std::string full = lowerAscii(mediaName);
    const MediaName parts = split(mediaName);
    std::vector<std::string> names;
    for (std::string_view extension : editorExtensions) {
        names.push_back(full + std::string(extension));
    }
    // Without an extension the stem is the whole name, and a second round would only repeat the
    // first.
    if (!parts.extension.empty()) {
        const std::string stem = lowerAscii(parts.stem);
        for (std::string_view extension : editorExtensions) {
            names.push_back(stem + std::string(extension));
        }
    }
    return names;
}

// Carries a sidecar's ending over to the archived media name. With "IMG_1.CR2" archived as
// "2023_5.cr2", "IMG_1.CR2.xmp" becomes "2023_5.cr2.xmp" and "IMG_1.xmp" becomes "2023_5.xmp".
std::string archivedName(std::string_view sidecarName, std::string_view describedName,
                         std::string_view archived) {
    // What follows `prefix` in the sidecar's name when it starts with it and then a dot.
    auto rest = [&](std::string_view prefix) -> std::optional<std::string_view> {
        // The size test keeps the index below in range and also refuses a name that ends right
        // after the dot.
        if (prefix.empty() || sidecarName.size() <= prefix.size() + 1 ||
            sidecarName[prefix.size()] != '.' ||
            lowerAscii(sidecarName.substr(0, prefix.size())) != lowerAscii(prefix)) {
            return std::nullopt;
        }
        return sidecarName.substr(prefix.size());
    };
    // The full name must be tried before the stem: the stem "IMG_1" also fits "IMG_1.CR2.xmp" and
    // would carry the old ".CR2" into the new name.
    if (const auto suffix = rest(describedName)) {
        return std::string(archived) + std::string(*suffix);
    }
    const MediaName described = split(describedName);
    if (!described.extension.empty()) {
        if (const auto suffix = rest(described.stem)) {
            return std::string(split(archived).stem) + std::string(*suffix);
        }
    }
    // Reached when the sidecar follows neither pattern, such as "photo.jpg(1).json" for
    // "photo(1).jpg"; only its last extension is kept, after the full archived name.
    return std::string(archived) + std::string(split(sidecarName).extension);
}

// The number goes before the last extension, so "IMG_1.CR2.xmp" with 2 becomes "IMG_1.CR2.2.xmp"
// and still counts as an XMP name.
std::string versionedName(std::string_view name, int number) {
    const MediaName parts = split(name);
    return std::string(parts.stem) + "." + std::to_string(number) + std::string(parts.extension);
}

std::vector<std::string> xmpNamesOf(std::string_view mediaName) {
    std::vector<std::string> names{lowerAscii(mediaName) + ".xmp"};
    const MediaName parts = split(mediaName);
    if (!parts.extension.empty()) {
        names.push_back(lowerAscii(parts.stem) + ".xmp");
    }
    return names;
}

bool isTakeoutSidecarOf(std::string_view jsonName, std::string_view mediaName) {
    // Unlike isJsonName this is case-sensitive, so a name ending in ".JSON" passes there but not
    // here.
    if (!jsonName.ends_with(json) || jsonName.size() == json.size()) {
        return false;
    }
    const std::string_view jsonStem = jsonName.substr(0, jsonName.size() - json.size());
    const MediaName parts = split(mediaName);
    if (describes(jsonStem, parts.stem, parts.extension)) {
        return true;
    }
    // A duplicate's number: "photo(1).jpg" <- "photo.jpg(1).json". A name that merely ends in a
    // number in brackets ("Holiday (38).jpg") was tried as it is above.
    const auto number = duplicateNumber(parts.stem);
    // The brackets are part of the compared text, so "(1)" does not match a name ending in "(11)".
    if (!number || !jsonStem.ends_with(*number)) {
        return false;
    }
    // For "photo(1).jpg" and "photo.jpg(1).json" this compares "photo.jpg" with "photo" plus
    // ".jpg". The length limit for cut names then applies to the text without the number.
    return describes(jsonStem.substr(0, jsonStem.size() - number->size()),
                     parts.stem.substr(0, parts.stem.size() - number->size()), parts.extension);
}

// Gives a start shared by all JSON names that isTakeoutSidecarOf accepts for this media file, so
// it can narrow a search. The reverse does not hold: "photo" also begins "photo2.jpg.json", so a
// hit still needs the full test.
std::string takeoutPrefixOf(std::string_view mediaName) {
    std::string_view stem = split(mediaName).stem;
    if (const auto number = duplicateNumber(stem)) {
        stem.remove_suffix(number->size());
    }
    return std::string(stem.substr(0, std::min(stem.size(), takeoutNameLimit)));
}

} // namespace harbory::SidecarNames
