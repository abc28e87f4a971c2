#include "core/ArchiveLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace harbory::ArchiveLayout {
namespace {

// Two days inside the years 0001 and 9999, so that no zone offset can move the local date out of
// four-digit years and every value converts to time_t without overflow.
constexpr double earliestFormattable = -62135596800.0 + 2 * 86400.0; // 0001-01-03T00:00:00Z
constexpr double latestFormattable = 253402300800.0 - 2 * 86400.0;   // 9999-12-30T00:00:00Z

std::tm localFields(Timestamp date) {
    double seconds = secondsSince1970(date);
    if (std::isnan(seconds)) {
        seconds = secondsSince1970(undatedFallback);
    }
    // floor, not a cast: a cast would move instants before 1970 to the later second.
    seconds = std::clamp(std::floor(seconds), earliestFormattable, latestFormattable);
    const auto whole = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (localtime_r(&whole, &fields) == nullptr) {
        gmtime_r(&whole, &fields);
    }
    return fields;
}

// Zero-padded decimal digits, independent of any locale. `value` is never negative here.
void appendDigits(std::string& text, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        text.append(static_cast<size_t>(width) - digits.size(), '0');
    }
    text += digits;
}

void appendYear(std::string& text, const std::tm& fields) {
    appendDigits(text, fields.tm_year + 1900, 4);
}

void appendYearMonth(std::string& text, const std::tm& fields) {
    appendYear(text, fields);
    text += '-';
    appendDigits(text, fields.tm_mon + 1, 2);
}

std::string stamp(Timestamp date) {
    const std::tm fields = localFields(date);
    std::string text;
    appendYear(text, fields);
    appendDigits(text, fields.tm_mon + 1, 2);
    appendDigits(text, fields.tm_mday, 2);
    text += '_';
    appendDigits(text, fields.tm_hour, 2);
    appendDigits(text, fields.tm_min, 2);
    appendDigits(text, fields.tm_sec, 2);
    return text;
}

bool isUnsafe(UChar32 c) {
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '?':
    case '*':
    case '|':
    case '"':
    case '<':
    case '>':
        return true;
    default:
        return c < 0x20;
    }
}

// Character break iterators are costly to make and not shareable between threads, so each
// thread keeps one. Null when ICU's data cannot be loaded.
icu::BreakIterator* characterIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        return made;
    }();
    return iterator.get();
}

struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts splitExtension(std::string_view name) {
    const size_t slash = name.rfind('/');
    const size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot <= componentStart) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Filesystems refuse names above 255 bytes. An archive name keeps room for what may be added to
// its base later: "_" + token of a disambiguated name (9), "_edited" (7) and a companion's "."
// and extension (17).
constexpr size_t maxNameBytes = 255 - 9 - 7 - 17;
constexpr size_t maxExtensionBytes = 16;

// The longest prefix of `text` of at most `bytes` bytes that does not split a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0u) == 0x80u) {
        --bytes;
    }
    return text.substr(0, bytes);
}

// An extension shortened to maxExtensionBytes.
std::string fittedExtension(std::string extension) {
    return std::string(utf8Prefix(extension, maxExtensionBytes));
}

std::string_view lastComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

Timestamp archivalDate(std::optional<Timestamp> creationDate, Timestamp now) {
    if (!creationDate) {
        return undatedFallback;
    }
    // Written so that a date or `now` that is not a number fails both tests.
    const bool inRange = *creationDate >= Timestamp{} && *creationDate <= now + Seconds(86400.0);
    return inRange ? *creationDate : undatedFallback;
}

std::string year(Timestamp date) {
    std::string text;
    appendYear(text, localFields(date));
    return text;
}

std::string yearMonth(Timestamp date) {
    std::string text;
    appendYearMonth(text, localFields(date));
    return text;
}

std::string relativeFolder(Timestamp date) {
    // One conversion for all three pieces, so they can never disagree.
    const std::tm fields = localFields(date);
    std::string text;
    appendYear(text, fields);
    text += '/';
    appendYearMonth(text, fields);
    text += '/';
    appendYearMonth(text, fields);
    text += '-';
    appendDigits(text, fields.tm_mday, 2);
    return text;
}

std::string fileName(Timestamp date, std::string_view originalFilename) {
    const std::string name = stamp(date) + "_" + sanitizedComponent(originalFilename);
    if (name.size() <= maxNameBytes) {
        return name;
    }
    // A very long original name: shorten the base and keep (a short form of) the extension.
    const NameParts parts = splitExtension(name);
    const std::string extension = fittedExtension(std::string(parts.extension));
    const size_t room = maxNameBytes - (extension.empty() ? 0 : extension.size() + 1);
    std::string result(utf8Prefix(parts.base, room));
    if (!extension.empty()) {
        result += "." + extension;
    }
    return result;
}

std::filesystem::path destinationURL(const std::filesystem::path& root, Timestamp date,
                                     std::string_view originalFilename) {
    std::filesystem::path location = root;
    const std::string folder = relativeFolder(date);
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) {
            end = folder.size();
        }
        if (end > start) {
            location /= folder.substr(start, end - start);
        }
        start = end + 1;
    }
    return location / fileName(date, originalFilename);
}

std::string sanitizedComponent(std::string_view text) {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString output;
    // The whole cluster is judged, not just its first code point: "/" followed by a combining
    // mark is one cluster, and keeping it would put a separator into the name.
    auto appendCluster = [&](int32_t start, int32_t end) {
        for (int32_t i = start; i < end; i = input.moveIndex32(i, 1)) {
            if (isUnsafe(input.char32At(i))) {
                output.append(u'_');
                return;
            }
        }
        output.append(input, start, end - start);
    };
    if (icu::BreakIterator* iterator = characterIterator()) {
        iterator->setText(input);
        int32_t start = iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
             start = end, end = iterator->next()) {
            appendCluster(start, end);
        }
    } else {
        // Without ICU's data every code point counts as its own cluster: still safe, only
        // combining marks after a replaced character survive on their own.
        for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
            appendCluster(i, input.moveIndex32(i, 1));
        }
    }
    if (output.isEmpty()) {
        return "_";
    }
    std::string result;
    output.toUTF8String(result);
    return result;
}

std::string stableToken(std::string_view text) {
    uint32_t hash = 0x84222325u;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x1B3u;
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string token(8, '0');
    for (int i = 7; i >= 0; --i) {
        token[static_cast<size_t>(i)] = hexDigits[hash & 0xFu];
        hash >>= 4;
    }
    return token;
}

std::string disambiguated(std::string_view fileName, std::string_view token) {
    const NameParts parts = splitExtension(fileName);
    std::string result;
    result.append(parts.base).append("_").append(token);
    if (!parts.extension.empty()) {
        result.append(".").append(parts.extension);
    }
    return result;
}

std::string editedFileName(std::string_view forOriginalFileName,
                           std::string_view editedOriginalFilename) {
    std::string result(splitExtension(forOriginalFileName).base);
    result += "_edited";
    const std::string_view extension = splitExtension(editedOriginalFilename).extension;
    if (!extension.empty()) {
        result += "." + fittedExtension(sanitizedComponent(extension));
    }
    return result;
}

std::string pairedVideoFileName(std::string_view forPhotoFileName,
                                std::string_view videoOriginalFilename) {
    std::string result(splitExtension(forPhotoFileName).base);
    const std::string_view extension = splitExtension(videoOriginalFilename).extension;
    result += "." + (extension.empty() ? std::string("mov")
                                       : fittedExtension(sanitizedComponent(extension)));
    return result;
}

std::string relativePath(const std::filesystem::path& of, const std::filesystem::path& under) {
    std::string prefix = under.native();
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    const std::string& path = of.native();
    if (path.starts_with(prefix)) {
        return path.substr(prefix.size());
    }
    return std::string(lastComponent(path));
}

} // namespace harbory::ArchiveLayout
