#include "core/FileNameDate.h"

#include <array>
#include <regex>
#include <string>

namespace harbory::FileNameDate {

namespace {

enum class Zone { local, utc };

// Every expression captures, in this order: year, month, day, then optionally hour, minute,
// second and milliseconds. Expressions are matched at the start of the name, ignoring case.
struct Pattern {
    std::string_view example;
    const char* expression;
    Zone zone;
};

constexpr const char* ymd = R"((\d{4})(\d{2})(\d{2}))";
constexpr const char* hms = R"((\d{2})(\d{2})(\d{2}))";

const std::array patterns{
    // Android cameras, also for panoramas, motion photos and bursts.
    Pattern{"IMG_20230101_123456.jpg", R"((?:IMG|VID|PANO|MVIMG|BURST\d*)_%D_%T)", Zone::local},
    // Pixel phones name files in UTC, with milliseconds.
    Pattern{"PXL_20230101_123456789.jpg", R"(PXL_%D_%T(\d{3}))", Zone::utc},
    // WhatsApp on Android: the day it was sent or received, and a counter.
    Pattern{"IMG-20230101-WA0001.jpg", R"((?:IMG|VID|AUD|PTT|STK|DOC)-%D-WA\d+)", Zone::local},
    // WhatsApp's other apps.
    Pattern{"WhatsApp Image 2023-01-01 at 12.34.56.jpeg",
            R"(WhatsApp (?:Image|Video) (\d{4})-(\d{2})-(\d{2}) at (\d{2})\.(\d{2})\.(\d{2}))",
            Zone::local},
    // Android's screenshots, older and newer.
    Pattern{"Screenshot_2022-01-17-09-05-01.png",
            R"(Screenshot_(\d{4})-(\d{2})-(\d{2})-(\d{2})-(\d{2})-(\d{2}))", Zone::local},
    Pattern{"Screenshot_20220117_090501.png", R"(Screenshot_%D[-_]%T)", Zone::local},
    // GNOME's screenshots.
    Pattern{"Screenshot from 2023-01-01 12-34-56.png",
            R"(Screenshot from (\d{4})-(\d{2})-(\d{2}) (\d{2})-(\d{2})-(\d{2}))", Zone::local},
    // Signal, older and newer (with milliseconds).
    Pattern{"signal-2023-01-01-123456.jpg", R"(signal-(\d{4})-(\d{2})-(\d{2})-%T)", Zone::local},
    Pattern{"signal-2023-01-01-12-34-56-789.jpg",
            R"(signal-(\d{4})-(\d{2})-(\d{2})-(\d{2})-(\d{2})-(\d{2})(?:-(\d{3}))?)", Zone::local},
    // Telegram.
    Pattern{"photo_2023-01-01_12-34-56.jpg",
            R"((?:photo|video)_(\d{4})-(\d{2})-(\d{2})_(\d{2})-(\d{2})-(\d{2}))", Zone::local},
    // Samsung cameras.
    Pattern{"20230101_123456.jpg", R"(%D_%T)", Zone::local},
    // Cloud camera uploads.
    Pattern{"2023-01-01 12.34.56.jpg", R"((\d{4})-(\d{2})-(\d{2}) (\d{2})\.(\d{2})\.(\d{2}))",
            Zone::local},
};

std::string expand(std::string text) {
    for (const auto& [marker, replacement] : {std::pair{"%D", ymd}, std::pair{"%T", hms}}) {
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
            text.replace(at, 2, replacement);
        }
    }
    return text;
}

const std::vector<std::regex>& compiled() {
    static const std::vector<std::regex> expressions = [] {
        std::vector<std::regex> all;
        for (const Pattern& pattern : patterns) {
            all.emplace_back(expand(pattern.expression),
                             std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
        }
        return all;
    }();
    return expressions;
}

int number(const std::csub_match& group) {
    return group.matched ? std::stoi(group.str()) : 0;
}

} // namespace

std::optional<CaptureTime> parse(std::string_view fileName) {
    const auto& expressions = compiled();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        std::cmatch match;
        if (!std::regex_search(fileName.data(), fileName.data() + fileName.size(), match,
                               expressions[i], std::regex_constants::match_continuous)) {
            continue;
        }
        CivilTime civil;
        civil.year = number(match[1]);
        civil.month = number(match[2]);
        civil.day = number(match[3]);
        if (match.size() > 6) {
            civil.hour = number(match[4]);
            civil.minute = number(match[5]);
            civil.second = number(match[6]);
        }
        if (match.size() > 7) {
            civil.fraction = number(match[7]) / 1000.0;
        }
        const auto offset =
            patterns[i].zone == Zone::utc ? std::optional<int>(0) : std::optional<int>();
        return CaptureTime::fromCivil(civil, offset, DateSource::fileName);
    }
    return std::nullopt;
}

std::vector<std::string_view> examples() {
    std::vector<std::string_view> all;
    for (const Pattern& pattern : patterns) {
        all.push_back(pattern.example);
    }
    return all;
}

} // namespace harbory::FileNameDate
