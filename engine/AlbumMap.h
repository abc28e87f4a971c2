// The map from asset local identifier to the titles of the user's albums that hold the asset,
// each title once, in the order the albums were met. It becomes the engine's albumsByID and the
// albums of each ledger record. An asset in no album has no entry.
//
// A folder library puts nearly every asset in an album, so the map is one of the larger things
// a run keeps: it is built once, then read only, and stores each title once and each identifier
// in one shared buffer rather than a hash node and strings per asset.
//
// buildAlbumMap reads the photo library and may run on any background thread. A built map is
// immutable; any thread may read it.
#pragma once

#include "engine/IdentifierSet.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harbory {

class AlbumMap {
public:
    AlbumMap() = default;
    // Each identifier with its titles in the order given; a title repeated for one identifier,
    // and an identifier given twice, keep their first place.
    AlbumMap(std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries);

    // The titles of the albums holding the asset, in order; empty for an asset in none.
    std::vector<std::string> titlesOf(std::string_view identifier) const;
    bool contains(std::string_view identifier) const;
    // How many assets have an entry.
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    friend AlbumMap buildAlbumMap(const PhotoLibrary& library, const IdentifierSet& archived);

    // One membership met while building: the asset, its title, and its place among all.
    struct Membership {
        std::string_view identifier;
        std::uint32_t title;
        std::uint32_t order;
    };
    struct Entry {
        std::uint32_t identifierStart;
        std::uint32_t identifierLength;
        std::uint32_t firstTitle;
        std::uint32_t titleCount;
    };

    // Fills the map from memberships in any order; titles_ must be filled.
    void build(std::vector<Membership> memberships);
    std::string_view identifierOf(const Entry& entry) const {
        return std::string_view(identifiers_).substr(entry.identifierStart,
                                                     entry.identifierLength);
    }
    const Entry* find(std::string_view identifier) const;

    // Each distinct title once.
    std::vector<std::string> titles_;
    // Every identifier back to back, in the order of entries_.
    std::string identifiers_;
    // Sorted by identifier.
    std::vector<Entry> entries_;
    // Positions in titles_, each entry's run in order.
    std::vector<std::uint32_t> titleIndexes_;
};

// Only regular and synced albums with a non-empty title count; smart albums, shared albums,
// folders and untitled albums contribute nothing. Titles are kept as the library gives them.
// Assets in `archived` (a run's done-on-disk set) get no entry: a run records only the others,
// so a sync with nothing new builds an empty map.
AlbumMap buildAlbumMap(const PhotoLibrary& library, const IdentifierSet& archived = {});

} // namespace harbory
