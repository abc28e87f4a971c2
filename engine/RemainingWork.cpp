#include "engine/RemainingWork.h"

#include "core/SQLiteLedgerStore.h"
#include "core/SaturatingSum.h"
#include "core/SizeCache.h"
#include "engine/ResourceSelection.h"
#include "engine/photos/UniqueFd.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace harbory {

namespace {

constexpr std::size_t lookupBatch = 500;

// The sizes of archived files at one status call each, looked up by name in their folder's
// descriptor rather than by resolving the whole path (archive, year, month, day) again for each
// file. The ledger lists a folder's files close together but not in one run, so the folders
// last used stay open.
class ArchivedFileStatus {
public:
    explicit ArchivedFileStatus(std::filesystem::path root) : root_(std::move(root)) {}

    // The size of the regular file at `relative`; none when it is missing, unreadable or
    // anything else, a link included: a link planted at an archive name is no archived file,
    // whatever it points at.
    std::optional<std::int64_t> regularFileSize(const std::string& relative) {
        const std::size_t slash = relative.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
        const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            return std::nullopt;
        }
        auto found = folders_.find(folder);
        if (found == folders_.end()) {
            if (folders_.size() >= keptFolders) {
                folders_.clear();
            }
            const std::filesystem::path path = folder.empty() ? root_ : root_ / folder;
            found = folders_
                        .emplace(folder,
                                 UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)))
                        .first;
        }
        if (!found->second.valid()) {
            return std::nullopt;
        }
        struct stat info {};
        if (::fstatat(found->second.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_size < 0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(info.st_size);
    }

private:
    static constexpr std::size_t keptFolders = 64;

    std::filesystem::path root_;
    std::unordered_map<std::string, UniqueFd> folders_;
};

} // namespace

// The policy is part of the key because the same asset can have a different expected size under
// each policy.
std::string sizeCacheKey(ResourcePolicy policy, const std::string& localIdentifier) {
    return std::string(rawValue(policy)) + ":" + localIdentifier;
}

IdentifierSet loadDoneOnDiskIDs(const std::optional<std::filesystem::path>& destination) {
    if (!destination) {
        return {};
    }
    std::error_code error;
    if (!std::filesystem::exists(*destination / SQLiteLedgerStore::fileName, error)) {
        return {};
    }
    std::unique_ptr<SQLiteLedgerStore> store;
    try {
        store = SQLiteLedgerStore::openIn(*destination, true);
    } catch (const std::exception&) {
        return {};
    }
    ArchivedFileStatus files(*destination);
    IdentifierSet::Builder found;
    const bool complete = store->visitDonePaths([&](const DonePathsEntry& entry) {
        std::int64_t sum = 0;
        for (const std::string& relative : entry.paths) {
            const std::optional<std::int64_t> size = files.regularFileSize(relative);
            if (!size) {
                return;
            }
            sum = saturatingSum(sum, *size);
        }
        if (entry.bytes < 1 || sum == entry.bytes) {
            found.add(entry.id);
        }
    });
    store->close();
    if (!complete) {
        // A ledger that could not be read to its end answers nothing, as one that could not be
        // read at all.
        return {};
    }
    return std::move(found).build();
}

RemainingWork estimateRemaining(PhotoLibrary& library, ResourcePolicy policy,
                                const IdentifierSet& doneIDs, ArchivedSizes archived,
                                const std::optional<std::filesystem::path>& sizeCache) {
    std::unique_ptr<SizeCache> cache;
    try {
        cache = std::make_unique<SizeCache>(sizeCache ? *sizeCache : SizeCache::defaultURL());
    } catch (const std::exception&) {
        // Without the cache every size comes from the assets' resources.
    }

    RemainingWork work;
    const AssetFetchResult assets = library.fetchAssets(AssetSortOrder::creationDateAscending);
    std::vector<AssetPtr> batch;
    std::vector<std::string> keys;
    // The cache is read a batch at a time, each batch in one read transaction.
    const auto addBatch = [&] {
        const std::vector<std::optional<std::int64_t>> cached =
            cache ? cache->byteSizes(keys) : std::vector<std::optional<std::int64_t>>(keys.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            work.bytes = saturatingSum(
                work.bytes, cached[i]
                                ? *cached[i]
                                : expectedBytes(*batch[i], library.resources(*batch[i]), policy));
        }
        batch.clear();
        keys.clear();
    };
    for (const AssetPtr& asset : assets) {
        if (doneIDs.contains(archivedIdentifierOf(library, *asset, archived))) {
            continue;
        }
        work.count += 1;
        batch.push_back(asset);
        keys.push_back(sizeCacheKey(policy, asset->localIdentifier));
        if (batch.size() >= lookupBatch) {
            addBatch();
        }
    }
    addBatch();
    if (cache) {
        cache->close();
    }
    return work;
}

} // namespace harbory
