// One file the ledger says the archive holds, with what is known of its content: the shape the
// export engine hands to the ledger for each file it wrote, and the shape `verify` reads back.
// Plain value; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace harbory {

struct ArchivedFile {
    // Archive-relative path ("/" separators, no leading "/").
    std::string relativePath;
    // The asset the file belongs to (the ledger's assets.id).
    std::string assetId;
    // The file's own byte count when it was recorded; none for files recorded before content
    // digests were kept (the assets row then only holds the asset's total).
    std::optional<std::int64_t> bytes;
    // ContentHash::algorithm's digest of the file's bytes as lower-case hex; none when unknown.
    std::optional<std::string> digest;

    bool operator==(const ArchivedFile&) const = default;
};

} // namespace harbory
