/*
 * Reads date texts with a left-to-right Scanner and hands the numbers to CaptureTime::fromCivil.
 * The container, XMP and IPTC parsers share iso and differ in the flags and the default zone they
 * pass; exifDate walks its own colon-separated layout. Offsets go through utcOffset in both cases.
 * The scanning checks digits and separators only, so month, day and clock values reach fromCivil
 * as they were read.
 */
#include "core/DateParsing.h"

#include <string>

namespace harbory::DateParsing {

namespace {

// Reads the text from left to right; every read either consumes what it wants or nothing.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Wants exactly `count` digits, with no sign or space. The position moves only after all of
    // them have passed, so a failed read leaves the text where it was. The callers ask for at most
    // four digits, which keeps `value` far from overflow.
    std::optional<int> number(std::size_t count) {
        if (position_ + count > text_.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[position_ + i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        position_ += count;
        return value;
    }
    bool take(char wanted) {
        if (position_ < text_.size() && text_[position_] == wanted) {
            ++position_;
            return true;
        }
        return false;
    }
    // ".5", ".123456": the parts of a second; 0 without a dot; none for a dot without digits.
    std::optional<double> fraction() {
        // A comma counts as a decimal sign too, as in ISO 8601.
        if (!take('.') && !take(',')) {
            return 0.0;
        }
        const std::size_t start = position_;
        double value = 0;
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: ".25" adds 2 × 0.1 and then 5 × 0.01. The
        // number of digits is not limited here, unlike in subSecondDigits.
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
            value += (text_[position_] - '0') * scale;
            scale /= 10;
            ++position_;
        }
        if (position_ == start) {
            return std::nullopt;
        }
        return value;
    }
    bool atEnd() const { return position_ == text_.size(); }
    std::string_view rest() const { return text_.substr(position_); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Metadata fields are often padded with NULs as well as spaces; left in place, either would make
// the atEnd checks reject a good date.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.remove_suffix(1);
    }
    return text;
}

// "1", "123", "1234567": the digits after a decimal point.
std::optional<double> subSecondDigits(std::string_view digits) {
    digits = trimmed(digits);
    // Blank text and more than nine digits give none, which exifDate turns into a fraction of 0.
    // The digits are weighted as in Scanner::fraction, so "123" is 0.123 and "5" is 0.5, not 5
    // thousandths.
    if (digits.empty() || digits.size() > 9) {
        return std::nullopt;
    }
    double value = 0;
    double scale = 0.1;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value;
}

// "Z", an offset, or nothing (then `absent`); false when the text is something else.
bool zone(std::string_view text, std::optional<int> absent, std::optional<int>& offset) {
    if (text.empty()) {
        // `absent` may itself be none, meaning local time. That is still a success, so callers
        // must look at the returned bool and not at whether `offset` holds a value.
        offset = absent;
        return true;
    }
    if (text == "Z" || text == "z") {
        offset = 0;
        return true;
    }
    offset = utcOffset(text);
    return offset.has_value();
}

// "YYYY-MM-DD" then, when `timeRequired` or the text goes on, "[T ]HH:MM[:SS[.f]]" and a zone.
std::optional<CaptureTime> iso(std::string_view text, bool timeRequired, bool secondsRequired,
                               std::optional<int> absentZone) {
    Scanner scan(trimmed(text));
    CivilTime civil;
    const auto year = scan.number(4);
    // The first separator decides the form of the whole date. With a dash the second one is
    // required, so "2024-0501" fails; without it the day must follow at once, so "20240501" is
    // read and "202405-01" fails.
    const bool dashed = scan.take('-');
    const auto month = scan.number(2);
    if (!year || !month || (dashed && !scan.take('-'))) {
        return std::nullopt;
    }
    const auto day = scan.number(2);
    if (!day) {
        return std::nullopt;
    }
    civil.year = *year;
    civil.month = *month;
    civil.day = *day;
    // A bare day ends here with the time fields at CivilTime's defaults and no offset.
    if (scan.atEnd()) {
        if (timeRequired) {
            return std::nullopt;
        }
        return CaptureTime::fromCivil(civil, std::nullopt, DateSource::embedded);
    }
    if (!scan.take('T') && !scan.take(' ')) {
        return std::nullopt;
    }
    const auto hour = scan.number(2);
    if (!hour || !scan.take(':')) {
        return std::nullopt;
    }
    const auto minute = scan.number(2);
    if (!minute) {
        return std::nullopt;
    }
    civil.hour = *hour;
    civil.minute = *minute;
    if (scan.take(':')) {
        const auto second = scan.number(2);
        // The fraction is read only after a valid second. Once the second colon is taken there is
        // no way back, so "10:30:" is refused even where seconds are optional.
        const auto fraction = second ? scan.fraction() : std::nullopt;
        if (!second || !fraction) {
            return std::nullopt;
        }
        civil.second = *second;
        civil.fraction = *fraction;
    } else if (secondsRequired) {
        return std::nullopt;
    }
    std::optional<int> offset;
    // Everything left over has to be a zone, which makes this the check for trailing text as well:
    // "10:00:00x" fails here.
    if (!zone(scan.rest(), absentZone, offset)) {
        return std::nullopt;
    }
    return CaptureTime::fromCivil(civil, offset, DateSource::embedded);
}

// True when no digit from 1 to 9 occurs, whatever the separators: "0000-00-00" and "00000000" both
// count as zero.
bool isZero(std::string_view text) {
    for (const char c : text) {
        if (c >= '1' && c <= '9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<int> utcOffset(std::string_view text) noexcept {
    text = trimmed(text);
    Scanner scan(text);
    const bool negative = scan.take('-');
    if (!negative && !scan.take('+')) {
        return std::nullopt;
    }
    const auto hours = scan.number(2);
    if (!hours) {
        return std::nullopt;
    }
    int minutes = 0;
    if (!scan.atEnd()) {
        // The colon is optional, but once anything follows the hours two minute digits must end
        // the text: "+02" and "+0230" pass, "+02:" and "+02:3" do not.
        scan.take(':');
        const auto parsed = scan.number(2);
        if (!parsed || !scan.atEnd()) {
            return std::nullopt;
        }
        minutes = *parsed;
    }
    // Hours and minutes are bounded separately, so 18:59 either way is the farthest offset
    // accepted. No lower bound is needed because Scanner::number never reads a sign.
    if (*hours > 18 || minutes > 59) {
        return std::nullopt;
    }
    // The sign applies to the whole sum, not just the hours: "-0530" is 5 × 3600 + 30 × 60 =
    // 19800, returned as -19800.
    const int east = *hours * 3600 + minutes * 60;
    return negative ? -east : east;
}

std::optional<CaptureTime> exifDate(std::string_view dateTime, std::string_view subSeconds,
                                    std::string_view offset) noexcept {
    Scanner scan(trimmed(dateTime));
    CivilTime civil;
    const auto year = scan.number(4);
    // Each read from here on runs only if the one before it succeeded. A value in `second`
    // therefore proves that all six fields were read, and the single test below is enough to
    // dereference them.
    const bool separated = year && scan.take(':');
    const auto month = separated ? scan.number(2) : std::nullopt;
    const auto day = month && scan.take(':') ? scan.number(2) : std::nullopt;
    const auto hour = day && scan.take(' ') ? scan.number(2) : std::nullopt;
    const auto minute = hour && scan.take(':') ? scan.number(2) : std::nullopt;
    const auto second = minute && scan.take(':') ? scan.number(2) : std::nullopt;
    if (!second || !scan.atEnd()) {
        return std::nullopt;
    }
    // The values are positional and must keep the order of CivilTime's fields. An unusable
    // sub-second text becomes 0 and an unusable offset becomes local time; neither discards the
    // date.
    civil = {*year, *month, *day, *hour, *minute, *second, subSecondDigits(subSeconds).value_or(0)};
    return CaptureTime::fromCivil(civil, utcOffset(offset), DateSource::embedded);
}

std::optional<CaptureTime> containerDate(std::string_view text) noexcept {
    // The final 0 is the offset for a text without a zone: "2024-05-01T10:00:00" is read as 10:00
    // UTC. Both flags are set, so a bare day or a time without seconds gives none.
    return iso(text, true, true, 0);
}

std::optional<CaptureTime> xmpDate(std::string_view text) noexcept {
    return iso(text, false, false, std::nullopt);
}

std::optional<CaptureTime> iptcDate(std::string_view date, std::string_view time) noexcept {
    date = trimmed(date);
    time = trimmed(time);
    // A blank or zero date gives none even when a time is present, since a time alone names no
    // day.
    if (date.empty() || isZero(date)) {
        return std::nullopt;
    }
    std::string text(date);
    if (!time.empty()) {
        // "HHMMSS±HHMM" as the IPTC record stores it, "HH:MM:SS±HH:MM" as Exiv2 prints it.
        std::string clock(time);
        // Puts colons into the compact form, because iso accepts only "HH:MM" after the "T":
        // "103000+0200" becomes "10:30:00+0200". The length test keeps clock[2] and the substr
        // calls in range; shorter texts are passed on as they are.
        if (clock.size() >= 6 && clock[2] != ':') {
            clock = clock.substr(0, 2) + ":" + clock.substr(2, 2) + ":" + clock.substr(4);
        }
        // Once a time is attached it has to parse: an unreadable one makes the whole reading none
        // instead of falling back to the day.
        text += "T" + clock;
    }
    return iso(text, false, false, std::nullopt);
}

} // namespace harbory::DateParsing
