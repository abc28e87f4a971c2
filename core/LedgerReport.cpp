/*
 * Renders ledger rows as CSV text and supplies the number, date and quoting formats it needs. Both
 * csv overloads start from the fixed header and build each row with line, which escapes its
 * fields; the second adds a warning and a date source to each row. Absent values become empty
 * fields, so each row keeps the same number of columns. isoDate and shortestDouble give text that
 * does not depend on the locale.
 */
#include "core/LedgerReport.h"

#include "core/SQLiteLedgerStore.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace harbory::LedgerReport {

namespace {

std::string flag(bool value) {
    return value ? "1" : "0";
}

std::string optionalField(const std::optional<std::string>& value) {
    return value.value_or("");
}

std::string optionalDouble(std::optional<double> value) {
    return value ? shortestDouble(*value) : std::string();
}

std::string line(const LedgerRow& row) {
    // The order here is the column order, so it must change together with header.
    const std::string fields[] = {
        row.status,
        row.filename,
        row.creationDate ? isoDate(*row.creationDate) : std::string(),
        row.relativePath,
        row.kind,
        std::to_string(row.width),
        std::to_string(row.height),
        flag(row.isLive),
        optionalField(row.pairedRelativePath),
        optionalField(row.editedRelativePath),
        optionalField(row.alternateRelativePath),
        optionalField(row.editedPairedRelativePath),
        flag(row.isHidden),
        flag(row.isFavorite),
        optionalDouble(row.latitude),
        optionalDouble(row.longitude),
        optionalField(SQLiteLedgerStore::encodeAlbums(row.albums)),
        std::to_string(row.bytes),
        optionalField(row.error),
    };
    std::string text;
    for (const std::string& field : fields) {
        // Comparing addresses singles out the first element, which gets no comma before it.
        if (&field != fields) {
            text += ',';
        }
        text += csvEscape(field);
    }
    return text;
}

} // namespace

std::string csv(const std::vector<LedgerRow>& rows) {
    std::string text(header);
    for (const LedgerRow& row : rows) {
        // The line break goes before each row, so the text does not end with one, and an empty
        // list gives the header alone.
        text += '\n';
        text += line(row);
    }
    return text;
}

std::string csv(const std::vector<LedgerRow>& rows,
                const std::unordered_map<std::string, AssetFacts>& facts) {
    std::string text(header);
    text += factsHeader;
    for (const LedgerRow& row : rows) {
        text += '\n';
        text += line(row);
        // A row without recorded facts keeps these defaults and still gets both separators.
        AssetFacts known;
        if (const auto found = facts.find(row.id); found != facts.end()) {
            known = found->second;
        }
        text += ',';
        text += csvEscape(known.warning.value_or(""));
        text += ',';
        if (known.dateSource) {
            // Appended without csvEscape, so source names must stay free of commas, quotes and
            // line breaks.
            text += dateSourceName(*known.dateSource);
        }
    }
    return text;
}

// Quotes a field only when it needs it, doubling inner quotes: a "b", c becomes "a ""b"", c".
std::string csvEscape(std::string_view field) {
    if (field.find_first_of(",\"\n") == std::string_view::npos) {
        return std::string(field);
    }
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string isoDate(double secondsSince1970) {
    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
    constexpr double earliest = -62135596800.0;
    constexpr double latest = 253402300799.0;
    // Rounds down, not toward zero, so -0.5 belongs to 23:59:59 on 1969-12-31.
    const double whole = std::floor(secondsSince1970);
    // The range check must come before the cast, which is undefined for values that do not fit the
    // integer, and it keeps the year within four digits.
    if (!std::isfinite(whole) || whole < earliest || whole > latest) {
        return {};
    }
    using namespace std::chrono;
    const sys_seconds instant{seconds{static_cast<std::int64_t>(whole)}};
    // floor keeps the time of day from going negative before 1970: second -1 is day -1 plus
    // 23:59:59.
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::string shortestDouble(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    // signbit also sees the sign of negative zero, which is written as "-0.0".
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) {
        return sign + "inf";
    }
    if (value == 0) {
        return sign + "0.0";
    }
    // to_chars finds the shortest round-trip digits; only its layout differs from the one the
    // report uses, so take digits and exponent from its scientific form and lay them out anew.
    char buffer[64];
    // The shortest form has at most 17 significant digits plus a point and an exponent, so it fits
    // the buffer. 48.8566 gives "4.88566e+01", which is split into digits "488566" and exponent 1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(e + 1);
    // from_chars does not accept a leading plus sign, so it is skipped; a minus sign is read as
    // part of the number.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);

    std::string text = sign;
    // Very large and very small values stay in scientific form with at least two exponent digits:
    // 1e16 gives "1e+16" and 0.00000015 gives "1.5e-07".
    if (exponent >= 16 || exponent < -4) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text += '.';
            text += digits.substr(1);
        }
        char exponentBuffer[16];
        std::snprintf(exponentBuffer, sizeof exponentBuffer, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return text + exponentBuffer;
    }
    if (exponent < 0) {
        // 0.00025 has digits "25" and exponent -4, so three zeros follow the point.
        return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // Too few digits to reach the point: 120 has digits "12" and needs three, so one zero is added
    // and the result is "120.0".
    if (digits.size() <= integerDigits) {
        return text + digits + std::string(integerDigits - digits.size(), '0') + ".0";
    }
    // 48.8566 has exponent 1, so the point goes after two digits.
    return text + digits.substr(0, integerDigits) + '.' + digits.substr(integerDigits);
}

} // namespace harbory::LedgerReport
