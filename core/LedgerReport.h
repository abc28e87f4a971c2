// The CSV report of the ledger: header, one line of nineteen fields per row (two more with the
// facts), quoting and value formats. Pure functions of their arguments; safe on any thread.
// SQLiteLedgerStore::exportCSV writes the text this builds.
#pragma once

#include "core/AssetFacts.h"
#include "core/LedgerRow.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace harbory::LedgerReport {

inline constexpr std::string_view header =
    "status,filename,creation_date,relative_path,kind,width,height,is_live,paired_path,"
    "edited_path,alternate_path,edited_paired_path,is_hidden,is_favorite,latitude,longitude,"
    "albums,bytes,error";

enum class Columns {
    // The nineteen columns other programs read.
    standard,
    // The standard columns, then `warning` (about the original as found in the library) and
    // `date_source` (dateSourceName, empty when not recorded).
    withFacts,
};

inline constexpr std::string_view factsHeader = ",warning,date_source";

// The whole report: the header, then one line per row in the given order, lines joined by a
// single line feed with none after the last.
std::string csv(const std::vector<LedgerRow>& rows);
// The report with the facts columns, each row's facts looked up by its id.
std::string csv(const std::vector<LedgerRow>& rows,
                const std::unordered_map<std::string, AssetFacts>& facts);

// Quotes a field (doubling its double quotes) when it holds a comma, a double quote or a line
// feed; any other field, one with a lone carriage return included, is returned unchanged.
std::string csvEscape(std::string_view field);

// Seconds since 1970 as an internet date-time in UTC without fractional seconds
// ("2023-07-15T12:30:12Z"); a fraction is dropped toward the past. Empty for a value that is not
// finite or whose year lies outside 0001...9999.
std::string isoDate(double secondsSince1970);

// The shortest decimal text that reads back as the same double: plain notation with ".0" kept
// for integral values when 1e-4 <= |value| < 1e16 (and for zero), otherwise exponent form with a
// sign and at least two exponent digits ("1e-05", "1.5e+16"); "nan", "inf", "-inf".
std::string shortestDouble(double value);

} // namespace harbory::LedgerReport
