// The digest the ledger keeps of every archived file so that `verify` can prove, years later,
// that the archive still holds the bytes that were written. XXH3-128: not a cryptographic
// hash (nothing here defends against an attacker forging content), but at many GB/s its cost
// disappears beside the disk, and 128 bits make an accidental match of damaged data
// negligible.
//
// One instance digests one stream; not shareable between threads while in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace harbory {

class ContentHash {
public:
    // Stored beside each digest, so a later change of algorithm can tell old digests apart.
    static constexpr std::string_view algorithm = "xxh3-128";

    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;
    ContentHash(ContentHash&&) noexcept;
    ContentHash& operator=(ContentHash&&) noexcept;

    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything given so far, as 32 lower-case hex digits. May be asked again
    // after more updates.
    std::string hexDigest() const;

    // The digest of `bytes` in one call.
    static std::string of(std::string_view bytes);

    // The digest of everything an open descriptor holds, read from offset 0 with pread (its
    // position is left alone); `bytesRead` receives the count. Throws PlatformError (POSIX
    // domain, naming `what`) when the file cannot be read.
    static std::string ofFile(int fd, const std::string& what, std::int64_t& bytesRead);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace harbory
