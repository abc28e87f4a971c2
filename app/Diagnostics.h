// The diagnostics file: a JSON record of what the photo-library access calls returned, so a
// person stuck at the permission step can send it in. Every entry of this process is kept in
// memory and the whole file "$XDG_STATE_HOME/Harbory/harbory-diag.json" (default
// ~/.local/state/Harbory) is rewritten after each new entry: a pretty-printed array, oldest
// first, keys sorted.
//
// Any thread may write; one process-wide lock serializes the writes. Failures are silent.
#pragma once

#include "core/Timestamp.h"

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace harbory::Diagnostics {

inline constexpr const char* fileName = "harbory-diag.json";

using Value = std::variant<std::string, long long>;
using Fields = std::map<std::string, Value>;

// The folder for this process's environment; empty when no home folder is known.
std::filesystem::path folder();

// Adds an entry with "message" and "ts" (ISO 8601 in UTC, whole seconds) replacing caller keys of
// the same names, then rewrites the file.
void write(const std::string& message, const Fields& fields);
void write(const std::string& message, const Fields& fields, Timestamp now);

// "2024-05-06T07:08:09Z"
std::string isoTimestamp(Timestamp instant);

} // namespace harbory::Diagnostics
