/*
 * Builds the set from identifiers appended back to back, then answers membership by hashing and
 * linear probing. The builder records where each identifier ends; build() moves both buffers into
 * the set and fills the slot table, which contains() probes in the same order.
 */
#include "engine/IdentifierSet.h"

#include <functional>
#include <stdexcept>

namespace harbory {

void IdentifierSet::Builder::add(std::string_view identifier) {
    text_.append(identifier);
    if (text_.size() > UINT32_MAX) {
        throw std::length_error("too many asset identifiers");
    }
    // End offsets are 32-bit, so the total text length is checked before it is narrowed here.
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

IdentifierSet IdentifierSet::Builder::build() && {
    IdentifierSet set;
    set.text_ = std::move(text_);
    set.text_.shrink_to_fit();
    set.ends_ = std::move(ends_);
    set.ends_.shrink_to_fit();
    // Three identifiers need at least 6 slots, so the table gets 8. A free slot therefore remains,
    // which ends every probe; the power of two lets a mask replace the modulo.
    std::size_t slots = 1;
    while (slots < 2 * set.ends_.size()) {
        slots *= 2;
    }
    set.slots_.assign(slots, 0);
    const std::hash<std::string_view> hashOf;
    for (std::size_t i = 0; i < set.ends_.size(); ++i) {
        const std::string_view identifier = set.at(i);
        for (std::size_t slot = hashOf(identifier) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
            if (set.slots_[slot] == 0) {
                set.slots_[slot] = static_cast<std::uint32_t>(i + 1);
                ++set.size_;
                break;
            }
            if (set.at(set.slots_[slot] - 1) == identifier) {
                break; // a repeat: the first is in the table, the text stays unused
            }
        }
    }
    return set;
}

bool IdentifierSet::contains(std::string_view identifier) const {
    // A default-constructed set has no slots, and the mask below would wrap around.
    if (slots_.empty()) {
        return false;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>()(identifier) & mask;;
         slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        if (entry == 0) {
            return false;
        }
        if (at(entry - 1) == identifier) {
            return true;
        }
    }
}

// Both sides hold distinct identifiers, so equal sizes and inclusion one way prove equality.
bool IdentifierSet::operator==(const IdentifierSet& other) const {
    if (size_ != other.size_) {
        return false;
    }
    for (const std::uint32_t entry : slots_) {
        if (entry != 0 && !other.contains(at(entry - 1))) {
            return false;
        }
    }
    return true;
}

} // namespace harbory
