// SHA-256 digests (OpenSSL's implementation) of file contents, as lower-case hex: what the
// folder library derives asset identities from, so that an asset keeps its identity wherever
// its files move inside the library.
//
// Stateless; any thread may call it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace harbory::ContentDigest {

// The digest of everything an open file descriptor holds, read from offset 0 with pread (the
// descriptor's position is left alone) through a fixed buffer. Throws PlatformError in the
// library domain, naming `what`, when the file cannot be read.
std::string ofFile(int fd, const std::string& what);

// The digest of `bytes`.
std::string ofBytes(std::string_view bytes);

// The digest of bytes handed over piece by piece, in file order: for a copy that digests what
// it writes. One instance digests one stream; not shareable between threads while in use.
class Stream {
public:
    Stream();
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything given so far; the stream is spent after this.
    std::string hexDigest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Both digests a listing keeps of a media file, from one read of its bytes: the identity digest
// above and the ledger's digest of archived files (ContentHash).
struct Digests {
    std::string identity;
    std::string content;
};

// As ofFile, for both digests.
Digests bothOfFile(int fd, const std::string& what);
Digests bothOfBytes(std::string_view bytes);

} // namespace harbory::ContentDigest
