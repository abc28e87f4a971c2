// Replacing a whole file so that readers only ever see the old or the new contents, never a
// half-written file: the settings, the statistics cache and the CSV report. Stateless; safe on
// any thread, but two writers to the same target race (the last rename wins).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory::AtomicFile {

// Writes `bytes` to a new hidden sibling of `path`, flushes it to disk and renames it over
// `path`. Throws PlatformError (POSIX domain, errno code) when the folder is missing or not
// writable, the disk is full or the rename fails; the temporary file is removed on every
// failure and an existing file at `path` is then left as it was.
void write(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file; no value when it cannot be opened or read (a folder included).
std::optional<std::string> read(const std::filesystem::path& path);

} // namespace harbory::AtomicFile
