// Keeps the last library statistics with the signature of the library they were counted on, in
// "library-stats.json" in the support folder, so an unchanged library is not scanned again at
// start. Loading never fails (a missing, damaged or foreign file gives no result, which only
// costs a scan); saving is best-effort and replaces the file whole.
//
// No lock: the controller uses the cache from one context at a time.
#pragma once

#include "core/LibrarySignature.h"
#include "core/LibraryStats.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory {

struct CachedStats {
    LibrarySignature signature;
    LibraryStats stats;

    friend bool operator==(const CachedStats&, const CachedStats&) = default;
};

class StatsCache {
public:
    static constexpr std::string_view fileName = "library-stats.json";

    // Without a location the cache loads nothing and saves nothing.
    explicit StatsCache(std::optional<std::filesystem::path> url);

    // The process-wide cache at "library-stats.json" in the support folder, or without a
    // location when the support folder is unavailable. Built on first use.
    static StatsCache& shared();

    const std::optional<std::filesystem::path>& url() const { return url_; }

    std::optional<CachedStats> load() const;
    void save(const CachedStats& record) const;

    // The file format, exposed for tests and tools. encode gives no value when the record cannot
    // be written as JSON (a date that is not a finite number); decode gives no value when any
    // required key is missing or has the wrong type.
    static std::optional<std::string> encode(const CachedStats& record);
    static std::optional<CachedStats> decode(std::string_view bytes);

private:
    std::optional<std::filesystem::path> url_;
};

} // namespace harbory
