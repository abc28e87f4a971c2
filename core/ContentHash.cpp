/*
 * Streams bytes through one XXH3 state and writes its 128-bit result as hex text. Strings and
 * files take the same update and hexDigest path, so equal bytes give equal text however they were
 * split into chunks.
 */
#include "core/ContentHash.h"

#include "core/PlatformError.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

namespace harbory {

struct ContentHash::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {
    XXH3_128bits_reset(state_->xxh);
}

// Defaulted here, where State is complete, because unique_ptr must be able to delete it. A
// moved-from instance has no state left: only destroy it or assign to it.
ContentHash::~ContentHash() = default;
ContentHash::ContentHash(ContentHash&&) noexcept = default;
ContentHash& ContentHash::operator=(ContentHash&&) noexcept = default;

void ContentHash::update(const void* data, std::size_t size) {
    XXH3_128bits_update(state_->xxh, data, size);
}

std::string ContentHash::hexDigest() const {
    XXH128_canonical_t canonical;
    // The canonical form fixes the byte order, so the text doesn't depend on the machine's
    // endianness.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(sizeof canonical.digest * 2);
    for (unsigned char byte : canonical.digest) {
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 0x0f]);
    }
    return text;
}

std::string ContentHash::of(std::string_view bytes) {
    ContentHash hash;
    hash.update(bytes);
    return hash.hexDigest();
}

std::string ContentHash::ofFile(int fd, const std::string& what, std::int64_t& bytesRead) {
    constexpr std::size_t bufferSize = 1 << 20;
    // Not zeroed first: every file read back would otherwise cost a megabyte of memset.
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    ContentHash hash;
    bytesRead = 0;
    for (;;) {
        // bytesRead is both the running count and the next offset, so after a short read or an
        // interrupted call reading goes on at the right byte.
        const ssize_t count = ::pread(fd, buffer.get(), bufferSize, bytesRead);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PlatformError::posix(errno, "Couldn't read " + what);
        }
        if (count == 0) {
            break;
        }
        hash.update(buffer.get(), static_cast<std::size_t>(count));
        bytesRead += count;
    }
    return hash.hexDigest();
}

} // namespace harbory
