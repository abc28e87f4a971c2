// A ContentHash digest (32 lower-case hex digits) kept as its 16 bytes: a folder library holds
// one per listed file, and as text each would be a heap allocation beside its resource.
//
// A value type; any thread may read one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace harbory {

class PackedDigest {
public:
    // No digest.
    PackedDigest() = default;
    // The digest written as `hex`. Anything but 32 lower-case hex digits is no digest that
    // ContentHash makes, so it could never match a file's: it gives the empty digest.
    PackedDigest(std::string_view hex);
    PackedDigest(const std::string& hex) : PackedDigest(std::string_view(hex)) {}
    PackedDigest(const char* hex) : PackedDigest(std::string_view(hex)) {}

    bool empty() const { return !set_; }
    // The 32 hex digits; empty for the empty digest.
    std::string hex() const;
    // Whether this is a digest and `hex` is its text. The empty digest matches nothing, not
    // even an empty text.
    bool matches(std::string_view hex) const;

    bool operator==(const PackedDigest&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
    bool set_ = false;
};

} // namespace harbory
