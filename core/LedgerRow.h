// One row of the ledger's assets table as read back (LedgerStore::rows), done or failed. Dates
// are seconds since 1970-01-01T00:00:00Z. Plain value; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

struct LedgerRow {
    std::string id;
    std::string filename;
    std::optional<double> creationDate;
    std::string relativePath;
    std::int64_t bytes = 0;
    // "done" or "failed".
    std::string status;
    std::optional<std::string> error;
    std::optional<double> syncedAt;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string kind;
    bool isLive = false;
    std::optional<std::string> pairedRelativePath;
    std::optional<std::string> editedRelativePath;
    std::optional<std::string> alternateRelativePath;
    bool isHidden = false;
    bool isFavorite = false;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::vector<std::string> albums;
    std::optional<std::string> editedPairedRelativePath;

    bool operator==(const LedgerRow&) const = default;
};

} // namespace harbory
