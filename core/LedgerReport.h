// The CSV report of the ledger: header, one line of nineteen fields per row, quoting and value
// formats. Pure functions of their arguments; safe on any thread. SQLiteLedgerStore::exportCSV
// writes the text this builds.
#pragma once

#include "core/LedgerRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace harbory::LedgerReport {

inline constexpr std::string_view header =
    "status,filename,creation_date,relative_path,kind,width,height,is_live,paired_path,"
    "edited_path,alternate_path,edited_paired_path,is_hidden,is_favorite,latitude,longitude,"
    "albums,bytes,error";

// The whole report: the header, then one line per row in the given order, lines joined by a
// single line feed with none after the last.
std::string csv(const std::vector<LedgerRow>& rows);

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
