// A set of asset identifiers made once and then only asked about: the assets an archive holds
// complete on disk, which every listing, estimate and run consults. At a million assets a hash
// set of strings costs about 100 bytes an identifier; this keeps the identifiers back to back
// in one buffer with an open-addressing table of positions, about half that.
//
// Immutable once built; any thread may ask it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

class IdentifierSet {
public:
    // Collects identifiers in any order, repeats allowed, then makes the set.
    class Builder {
    public:
        void add(std::string_view identifier);
        IdentifierSet build() &&;

    private:
        std::string text_;
        std::vector<std::uint32_t> ends_;
    };

    IdentifierSet() = default;
    IdentifierSet(std::initializer_list<std::string_view> identifiers)
        : IdentifierSet(identifiers.begin(), identifiers.end()) {}
    template <typename Iterator> IdentifierSet(Iterator first, Iterator last) {
        Builder builder;
        for (; first != last; ++first) {
            builder.add(*first);
        }
        *this = std::move(builder).build();
    }

    bool contains(std::string_view identifier) const;
    // How many distinct identifiers.
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The same identifiers, whatever the order they were given in.
    bool operator==(const IdentifierSet& other) const;

private:
    std::string_view at(std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(start, ends_[index] - start);
    }

    std::string text_;
    // Where each identifier ends in text_.
    std::vector<std::uint32_t> ends_;
    // Power-of-two size, at most half full: 0 for a free slot, else an index into ends_ plus 1.
    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
};

} // namespace harbory
