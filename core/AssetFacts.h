// What the ledger keeps about an asset beside its `assets` row: where its date came from and a
// warning about its original (damaged, truncated, empty). Recorded in the ledger's asset_facts
// table, which leaves the specified table as other programs know it. Plain value; safe to copy
// between threads.
#pragma once

#include "core/DateSource.h"

#include <optional>
#include <string>

namespace harbory {

struct AssetFacts {
    // None when the library did not say (a ledger written before these facts were kept).
    std::optional<DateSource> dateSource;
    // A sentence about the original as it was found in the library; none when nothing is wrong.
    std::optional<std::string> warning;

    bool empty() const { return !dateSource && !warning; }
    bool operator==(const AssetFacts&) const = default;
};

} // namespace harbory
