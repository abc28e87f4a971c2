/*
 * Maps asset identifiers to the titles of the albums they are in, packed into a few flat arrays.
 * The constructor and buildAlbumMap() both store each distinct title once, gather one membership
 * per asset and album, and hand these to build(). That sorts them and copies the identifiers into
 * one string, with entries that point into it and into a list of title indexes. Lookups then
 * search the sorted entries, so build() has to run after the titles are gathered.
 */
#include "engine/AlbumMap.h"

#include <algorithm>
#include <unordered_map>

namespace harbory {

AlbumMap::AlbumMap(
    std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries) {
    // The keys view the strings in `entries`, not those in `titles_`, which may move when that
    // vector grows.
    std::unordered_map<std::string_view, std::uint32_t> titleIndex;
    std::vector<Membership> memberships;
    std::uint32_t order = 0;
    std::vector<std::string_view> seen;
    for (const auto& [identifier, titles] : entries) {
        // The first entry for an identifier wins and later ones are dropped whole, titles
        // included.
        if (std::find(seen.begin(), seen.end(), identifier) != seen.end()) {
            continue;
        }
        seen.push_back(identifier);
        for (const std::string& title : titles) {
            auto [it, added] =
                titleIndex.try_emplace(title, static_cast<std::uint32_t>(titles_.size()));
            if (added) {
                titles_.push_back(title);
            }
            memberships.push_back({identifier, it->second, order++});
        }
    }
    build(std::move(memberships));
}

// Memberships (B, title 0), (A, title 0), (B, title 1) sort to A, B, B. That gives the text "AB",
// title indexes 0, 0, 1, and the entries A with one title from position 0 and B with two from
// position 1.
void AlbumMap::build(std::vector<Membership> memberships) {
    // By identifier, then in the order met: each asset's titles come together, in album order.
    std::sort(memberships.begin(), memberships.end(),
              [](const Membership& a, const Membership& b) {
                  const int order = a.identifier.compare(b.identifier);
                  return order != 0 ? order < 0 : a.order < b.order;
              });
    // A first pass measures the distinct identifiers, so that the text and the entries are
    // reserved at their final size.
    std::size_t textSize = 0;
    std::size_t assets = 0;
    for (std::size_t i = 0; i < memberships.size(); ++i) {
        if (i == 0 || memberships[i].identifier != memberships[i - 1].identifier) {
            textSize += memberships[i].identifier.size();
            ++assets;
        }
    }
    identifiers_.reserve(textSize);
    entries_.reserve(assets);
    titleIndexes_.reserve(memberships.size());
    for (std::size_t i = 0; i < memberships.size();) {
        const std::string_view identifier = memberships[i].identifier;
        Entry entry{static_cast<std::uint32_t>(identifiers_.size()),
                    static_cast<std::uint32_t>(identifier.size()),
                    static_cast<std::uint32_t>(titleIndexes_.size()), 0};
        identifiers_.append(identifier);
        // Repeats (an asset listed twice, two albums with one title) keep their first place.
        for (; i < memberships.size() && memberships[i].identifier == identifier; ++i) {
            // The search starts at this asset's own first title, so the same title under an
            // earlier asset does not count as a repeat.
            const auto run = titleIndexes_.begin() + entry.firstTitle;
            if (std::find(run, titleIndexes_.end(), memberships[i].title) == titleIndexes_.end()) {
                titleIndexes_.push_back(memberships[i].title);
            }
        }
        entry.titleCount = static_cast<std::uint32_t>(titleIndexes_.size() - entry.firstTitle);
        entries_.push_back(entry);
    }
    // Room was reserved for every membership; dropped repeats leave some of it unused.
    titleIndexes_.shrink_to_fit();
}

// The binary search relies on build() having sorted by the same string comparison. lower_bound()
// may stop at the next larger identifier, hence the equality check; an unknown one gives null.
const AlbumMap::Entry* AlbumMap::find(std::string_view identifier) const {
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), identifier,
        [this](const Entry& entry, std::string_view wanted) { return identifierOf(entry) < wanted; });
    return it != entries_.end() && identifierOf(*it) == identifier ? &*it : nullptr;
}

std::vector<std::string> AlbumMap::titlesOf(std::string_view identifier) const {
    std::vector<std::string> titles;
    if (const Entry* entry = find(identifier)) {
        titles.reserve(entry->titleCount);
        for (std::uint32_t i = 0; i < entry->titleCount; ++i) {
            titles.push_back(titles_[titleIndexes_[entry->firstTitle + i]]);
        }
    }
    return titles;
}

// True just for assets with at least one title, because entries come from memberships: an
// identifier given with an empty title list is not contained.
bool AlbumMap::contains(std::string_view identifier) const {
    return find(identifier) != nullptr;
}

// Works in two passes: the first picks the albums and counts their assets to size the memberships,
// the second leaves out null and already archived assets.
AlbumMap buildAlbumMap(const PhotoLibrary& library, const IdentifierSet& archived) {
    AlbumMap map;
    std::vector<AssetFetchResult> members;
    std::vector<std::uint32_t> titleOfAlbum;
    // The keys view titles owned by the collections, which `albums` keeps alive until the function
    // returns.
    std::unordered_map<std::string_view, std::uint32_t> titleIndex;
    std::size_t count = 0;
    const std::vector<CollectionPtr> albums = library.fetchAlbums();
    for (const CollectionPtr& album : albums) {
        if (!album ||
            (album->subtype != AlbumSubtype::regular &&
             album->subtype != AlbumSubtype::syncedFromComputer) ||
            !album->localizedTitle || album->localizedTitle->empty()) {
            continue;
        }
        const std::string& title = *album->localizedTitle;
        auto [it, added] =
            titleIndex.try_emplace(title, static_cast<std::uint32_t>(map.titles_.size()));
        if (added) {
            map.titles_.push_back(title);
        }
        // Pushed together with `members` and just for accepted albums, so one position means the
        // same album in both.
        titleOfAlbum.push_back(it->second);
        members.push_back(library.fetchAssets(*album));
        count += members.back().count();
    }
    std::vector<AlbumMap::Membership> memberships;
    memberships.reserve(count);
    // The assets whose identifiers the memberships point at, alive until the map holds its own
    // copies: a fetch result may make each asset anew when asked for it.
    std::vector<AssetPtr> held;
    std::uint32_t order = 0;
    for (std::size_t album = 0; album < members.size(); ++album) {
        for (const AssetPtr& asset : members[album]) {
            if (asset && !archived.contains(asset->localIdentifier)) {
                // Holds a view into the asset's identifier, not a copy; without `held` it could
                // dangle before build() copies the text.
                memberships.push_back({asset->localIdentifier, titleOfAlbum[album], order++});
                held.push_back(asset);
            }
        }
    }
    map.build(std::move(memberships));
    return map;
}

} // namespace harbory
