// The engine's file-producing primitives: fetching a resource into the archive through a ".part"
// sibling (keeping a complete file from an earlier run), rendering an edited video, and reading
// sizes and stamping dates of archive files.
//
// None of these touches the engine's state: callers call them WITHOUT holding the engine's mutex,
// so other workers can plan while a transfer runs. Several calls may run at once on different
// threads for different files. Errors pass through unchanged (PlatformError keeps its domain and
// errno so disk-full and vanished-destination failures can be classified).
#pragma once

#include "core/Timestamp.h"
#include "engine/ExportEvent.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace harbory {

// Guards a one-shot completion shared by callbacks on several threads: the first claim wins.
class ResumeOnce {
public:
    // True exactly once for the life of the object.
    bool claim();

private:
    std::mutex lock_;
    bool claimed_ = false;
};

// Leaves a file at `location` alone when its size equals the resource's reported size (at least
// 1 byte); otherwise removes it, downloads the resource and appends `location` to `written`.
// `emit` (may be empty) receives assetProgress events.
void fetchResource(PhotoLibrary& library, const AssetResource& resource,
                   const std::filesystem::path& location,
                   std::vector<std::filesystem::path>& written, const EmitCallback& emit);

// Writes the resource to `location` through its ".part" sibling, with progress events thinned to
// steps of 0.02 and always one final 1.0 for the file name (also after a failure).
void downloadResource(PhotoLibrary& library, const AssetResource& resource,
                      const std::filesystem::path& location, const EmitCallback& emit);

// Runs `producer` with the ".part" sibling of `location` as its target, then moves the result
// into place. On failure neither the ".part" file nor a new file under `location` remains.
void writeViaPartFile(const std::filesystem::path& location,
                      const std::function<void(const std::filesystem::path& target)>& producer);

// False when a file already exists at `location` (an earlier render is reused, whatever its
// size); otherwise renders the asset's edited video there and answers true.
bool renderEditedVideoIfNeeded(PhotoLibrary& library, const PhotoAsset& asset,
                               const std::filesystem::path& location);

// Renders the asset's current version into `target`. Throws the library's error, a cancellation
// error, or ExportError(renderFailed).
void renderEditedVideo(PhotoLibrary& library, const PhotoAsset& asset,
                       const std::filesystem::path& target);

// The file's size; 0 when it cannot be read.
std::int64_t fileSizeOnDisk(const std::filesystem::path& path);
// The sum of fileSizeOnDisk over `paths` when above 0, else `fallback`.
std::int64_t bytesOnDisk(const std::vector<std::filesystem::path>& paths, std::int64_t fallback);
// Sets the access and modification times of each file to `date` (Linux keeps no settable birth
// time); failures are ignored.
void stampFileDates(const std::vector<std::filesystem::path>& paths, Timestamp date);

} // namespace harbory
