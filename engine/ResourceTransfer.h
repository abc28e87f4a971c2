// The engine's file-producing primitives: fetching a resource into the archive through a ".part"
// sibling (keeping a complete file from an earlier run, adopting an identical one nobody
// recorded, never replacing anything else), rendering an edited video, and reading sizes and
// stamping dates of archive files. Every file placed must hold exactly the byte count its
// producer wrote; its digest, which the ledger records, is the one the producer took of the
// bytes as it wrote them, or else read back from the file.
//
// None of these touches the engine's state: callers call them WITHOUT holding the engine's mutex,
// so other workers can plan while a transfer runs. Several calls may run at once on different
// threads for different files. Errors pass through unchanged (PlatformError keeps its domain and
// errno so disk-full and vanished-destination failures can be classified).
#pragma once

#include "core/Timestamp.h"
#include "engine/ArchiveFolder.h"
#include "engine/ExportEvent.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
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

// What the archive held under a planned name when the asset's names were planned.
enum class ExistingFile {
    none,
    // A file the ledger lists among this asset's own paths.
    ownFile,
    // A file the ledger does not attribute to this asset: never removed or replaced.
    foreignFile,
};

// One file of an asset in place under its final name, with its byte count and digest.
struct PlacedFile {
    enum class Origin {
        written, // by this call
        kept,    // the asset's own complete file from an earlier run
        adopted, // an unattributed file holding exactly the resource's bytes
    };
    std::filesystem::path location;
    std::int64_t bytes = 0;
    // ContentHash's digest of the bytes under `location`.
    std::string digest;
    Origin origin = Origin::written;
    // Written by a library that read these very bytes as a complete image.
    bool wholeImage = false;
};

// Places the resource under `name` in `folder`. With `none` it is written through the ".part"
// sibling and moved under the name, never over a file that appeared there meanwhile (that file
// is then judged as `foreignFile`). An `ownFile` is kept when its size equals the resource's
// reported size (at least 1 byte) and its digest is `recordedDigest` (when the ledger keeps one
// for it), else replaced. A `foreignFile` is adopted when its bytes are
// exactly the resource's; otherwise the answer is none: the name is taken and the asset must
// choose another. `emit` (may be empty) receives assetProgress events. Symbolic links and
// anything but regular files under the name fail with a PlatformError.
std::optional<PlacedFile> fetchResource(PhotoLibrary& library, const AssetResource& resource,
                                        const ArchiveFolder& folder, const std::string& name,
                                        ExistingFile existing, const EmitCallback& emit,
                                        const std::optional<std::string>& recordedDigest = {});

// Writes the resource under `name` in `folder` through its ".part" sibling (replacing a file
// there only with `replace`), with progress events thinned to steps of 0.02 and always one
// final 1.0 for the file name (also after a failure). The answer is none when the name was
// taken by another file meanwhile and `replace` is false.
std::optional<PlacedFile> downloadResource(PhotoLibrary& library, const AssetResource& resource,
                                           const ArchiveFolder& folder, const std::string& name,
                                           bool replace, const EmitCallback& emit);

// What a producer vouches for having written into a ".part" file.
struct ProducedPart {
    ProducedPart() = default;
    // Only a count (or nothing): the file is read back for its digest.
    ProducedPart(std::optional<std::int64_t> count) : bytes(count) {} // NOLINT: implicit on purpose
    ProducedPart(std::int64_t count, std::string written)
        : bytes(count), digest(std::move(written)) {}

    // How many bytes were written; none when the producer cannot tell.
    std::optional<std::int64_t> bytes;
    // ContentHash's digest of exactly the bytes written, taken as they were written; only with
    // `bytes`.
    std::optional<std::string> digest;
    // The producer read those bytes as a complete image (WrittenResource::wholeImage); only with
    // `digest`.
    bool wholeImage = false;
};

using PartProducer = std::function<ProducedPart(const std::filesystem::path&)>;

// Creates the ".part" sibling of `name` exclusively (a stale one is removed first), runs
// `producer` with it as its target, checks that the file it wrote holds exactly the count the
// producer vouches for, starts its write-back and moves it under `name` (over a file there only
// with `replace`). The digest is the producer's when it gives one (the file must then hold
// exactly its count); otherwise the file is read back for its count and digest. On failure
// neither the ".part" file nor a new file under `name` remains. None when `name` was taken
// meanwhile and `replace` is false.
//
// The file is not yet durable when this returns: the caller makes it so (DurableBatch) before
// anything records it.
std::optional<PlacedFile> writeViaPartFile(const ArchiveFolder& folder, const std::string& name,
                                           bool replace, const PartProducer& producer);

// With `none`, renders the asset's edited video under `name` through the ".part" sibling. An
// `ownFile` is an earlier render of this asset and is kept whatever its size, unless its digest
// is not `recordedDigest` (when the ledger keeps one for it): it is then rendered again. A
// `foreignFile` cannot be compared with a render, so its name counts as taken (none).
std::optional<PlacedFile>
renderEditedVideoIfNeeded(PhotoLibrary& library, const PhotoAsset& asset,
                          const ArchiveFolder& folder, const std::string& name,
                          ExistingFile existing,
                          const std::optional<std::string>& recordedDigest = {});

// Renders the asset's current version into `target`. Throws the library's error, a cancellation
// error, or ExportError(renderFailed).
void renderEditedVideo(PhotoLibrary& library, const PhotoAsset& asset,
                       const std::filesystem::path& target);

// The file's size, links not followed; 0 when it cannot be read or is not a regular file.
std::int64_t fileSizeOnDisk(const std::filesystem::path& path);
// The sum of fileSizeOnDisk over `paths` (saturating) when above 0, else `fallback`.
std::int64_t bytesOnDisk(const std::vector<std::filesystem::path>& paths, std::int64_t fallback);
// Sets the access and modification times of each file to `date` (Linux keeps no settable birth
// time); failures are ignored.
void stampFileDates(const std::vector<std::filesystem::path>& paths, Timestamp date);

} // namespace harbory
