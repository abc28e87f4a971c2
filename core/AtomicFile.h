// Whole-file replacement for the small files the application owns (settings, statistics cache):
// the bytes go to a temporary sibling that is flushed to disk and then renamed over the target,
// so a reader sees either the previous file or the new one, never a half-written mix.
//
// Stateless; any thread may call it. Two writers of the same file replace each other whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory::AtomicFile {

// Replaces (or creates) the file at `path` with `bytes`. The folder must exist. Throws
// PlatformError (POSIX domain) when the temporary file cannot be written or renamed; the
// temporary sibling is removed then and the previous file is left as it was.
void write(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file; no value when it cannot be opened or read.
std::optional<std::string> read(const std::filesystem::path& path);

} // namespace harbory::AtomicFile
