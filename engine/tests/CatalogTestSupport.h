// Builds small catalog libraries in a temporary folder for the engine tests: blob files with
// known bytes and a catalog JSON written from a nlohmann::json value.
#pragma once

#include "core/tests/TestSupport.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace harbory::test {

class CatalogFolder {
public:
    CatalogFolder() { std::filesystem::create_directories(dir_.path() / "blobs"); }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path catalogPath() const { return dir_.path() / "library.json"; }

    // Writes blobs/<name> with `bytes` and answers the catalog's relative path for it.
    std::string blob(const std::string& name, const std::string& bytes) {
        writeFile(dir_.path() / "blobs" / name, bytes);
        return "blobs/" + name;
    }

    // Writes the catalog in one step (temporary file, then rename) so a watcher never reads it
    // half-written.
    void writeCatalog(const nlohmann::json& catalog) const { writeCatalogText(catalog.dump(2)); }
    void writeCatalogText(const std::string& text) const {
        auto temporary = dir_.path() / "library.json.tmp";
        writeFile(temporary, text);
        std::filesystem::rename(temporary, catalogPath());
    }

private:
    TempDir dir_;
};

// A resource entry of a catalog.
inline nlohmann::json resourceJson(int type, const std::string& name, const std::string& file,
                                   std::optional<std::int64_t> fileSize = std::nullopt) {
    nlohmann::json resource = {{"type", type}, {"originalFilename", name}, {"file", file}};
    if (fileSize) {
        resource["fileSize"] = *fileSize;
    }
    return resource;
}

// `count` bytes of a repeating, position-dependent pattern, so a misplaced chunk shows.
inline std::string patternBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    return bytes;
}

} // namespace harbory::test
