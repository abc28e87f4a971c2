// File-system steps shared by the writers: write bytes, copy a clip, set a file's dates, and
// prepare the output folder. Every failure throws GeneratorError naming the path. One thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace harbory::libgen::OutputFiles {

// The file that marks a folder as made by this program; only such a folder is emptied by
// --force.
inline constexpr const char* kMarkerName = ".harbory-libgen";

void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Copies `from` to `to` (replacing it) and answers the size of the copy.
std::int64_t copyFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Sets the access and modification times, whole seconds.
void setFileTime(const std::filesystem::path& path, double secondsSince1970);

// Makes `out` ready for a new library: creates it when absent; an empty folder is used as it
// is. A non-empty one is refused unless `force`: then a folder this program made (it holds the
// marker file) is emptied, and any other one is written into, its files left alone. Writes the
// marker file.
void prepareOutputFolder(const std::filesystem::path& out, bool force);

} // namespace harbory::libgen::OutputFiles
