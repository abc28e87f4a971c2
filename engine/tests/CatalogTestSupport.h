// Builds small catalog libraries in a temporary folder for the engine tests: blob files with
// known bytes, resource and asset entries, and a catalog JSON written from a nlohmann::json value.
#pragma once

#include "core/tests/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace harbory::test {

// The bytes of one of the core tests' real media files.
inline std::string mediaFixture(const std::string& name) {
    return readFile(std::filesystem::path(HARBORY_CORE_TEST_DATA_DIR) / name);
}

// A resource entry of a catalog.
inline nlohmann::json resourceJson(int type, const std::string& name, const std::string& file,
                                   std::optional<std::int64_t> fileSize = std::nullopt) {
    nlohmann::json resource = {{"type", type}, {"originalFilename", name}, {"file", file}};
    if (fileSize) {
        resource["fileSize"] = *fileSize;
    }
    return resource;
}

// An image asset entry; `created` none makes it undated.
inline nlohmann::json photoJson(const std::string& id, std::optional<double> created,
                                nlohmann::json resources, std::int64_t width = 40,
                                std::int64_t height = 30) {
    return {{"id", id},
            {"creationDate", created ? nlohmann::json(*created) : nlohmann::json(nullptr)},
            {"pixelWidth", width},
            {"pixelHeight", height},
            {"resources", std::move(resources)}};
}

inline nlohmann::json livePhotoJson(nlohmann::json asset) {
    asset["mediaSubtypes"] = 8;
    return asset;
}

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

    // A resource whose bytes are `bytes` (in a blob of its own), known to the library as
    // `name` and reporting its true size.
    nlohmann::json resource(int type, const std::string& name, const std::string& bytes,
                            const std::string& uti = {}) {
        const std::string blobName = std::to_string(++blobCount_) + "-" + name;
        nlohmann::json entry = resourceJson(type, name, blob(blobName, bytes),
                                            static_cast<std::int64_t>(bytes.size()));
        if (!uti.empty()) {
            entry["uti"] = uti;
        }
        return entry;
    }
    // A resource with the bytes of a real media file.
    nlohmann::json media(int type, const std::string& name, const std::string& fixtureName,
                         const std::string& uti = {}) {
        return resource(type, name, mediaFixture(fixtureName), uti);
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
    int blobCount_ = 0;
};

// `count` bytes of a repeating, position-dependent pattern, so a misplaced chunk shows.
inline std::string patternBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    return bytes;
}

} // namespace harbory::test
