// Helpers of the generator's tests: run the generator into a folder, read a catalog back, and
// read image sizes with the real decoders' header readers.
#pragma once

#include "core/tests/TestSupport.h"
#include "tools/libgen/GeneratorOptions.h"
#include "tools/libgen/LibraryGenerator.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace harbory::libgen::test {

using harbory::test::TempDir;

inline std::filesystem::path clipsFolder() {
    return HARBORY_LIBGEN_CLIPS_DIR;
}

// Generates with the given arguments (plus --out and --quiet); answers the log text.
std::string generate(const std::filesystem::path& out, std::vector<std::string> args);

// The whole file, or "" when it cannot be read. (Reads by size: TestSupport.h's readFile
// trips GCC 12's -Wnull-dereference in optimised builds.)
std::string readBytes(const std::filesystem::path& path);

nlohmann::json readCatalog(const std::filesystem::path& folder);

// Width and height from the JPEG header (libjpeg), or nothing for bytes that are no JPEG.
std::optional<std::pair<int, int>> jpegSize(const std::string& bytes);

// Width and height from the PNG header (libpng), or nothing for bytes that are no PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes);

// Every regular file below `folder`: relative path -> content.
std::map<std::string, std::string> treeContents(const std::filesystem::path& folder);

} // namespace harbory::libgen::test
