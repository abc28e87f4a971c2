#include "engine/photos/ContentDigest.h"

#include "core/ContentHash.h"
#include "core/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace harbory::ContentDigest {

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Fetched once and kept for the life of the process: naming the algorithm on every
// initialisation makes OpenSSL look it up in its provider tables each time, which costs more
// than hashing a small file.
const EVP_MD* sha256Algorithm() {
    static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
}

class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) { restart(); }
    // Starts a new digest in the same context, which costs far less than a new context when
    // many short texts are digested one after the other.
    void restart() {
        if (!context_ || EVP_DigestInit_ex(context_.get(), sha256Algorithm(), nullptr) != 1) {
            throw PlatformError::library("The content digest could not be set up.");
        }
    }
    void update(const void* data, std::size_t size) {
        if (EVP_DigestUpdate(context_.get(), data, size) != 1) {
            throw PlatformError::library("The content digest failed.");
        }
    }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) {
            throw PlatformError::library("The content digest failed.");
        }
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 0x0f]);
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

// Hands every byte of the open file, from offset 0, to `consume`.
template <typename Consume> void readThrough(int fd, const std::string& what, Consume consume) {
    // Large reads keep the system calls few for big movies; the buffer is not cleared first,
    // which for the many small photos of a library would cost more than reading them.
    constexpr std::size_t bufferSize = 1024 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.get(), bufferSize, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int code = errno;
            char text[256] = {};
            throw PlatformError::library(
                "Couldn't read the " + what + ": " + strerror_r(code, text, sizeof text), code);
        }
        if (got == 0) {
            break;
        }
        consume(buffer.get(), static_cast<std::size_t>(got));
        offset += got;
    }
}

} // namespace

struct Stream::State {
    Sha256 digest;
};

Stream::Stream() : state_(std::make_unique<State>()) {}

Stream::~Stream() = default;

void Stream::update(const void* data, std::size_t size) {
    state_->digest.update(data, size);
}

std::string Stream::hexDigest() {
    return state_->digest.hex();
}

std::string ofFile(int fd, const std::string& what) {
    Sha256 digest;
    readThrough(fd, what, [&](const char* data, std::size_t size) { digest.update(data, size); });
    return digest.hex();
}

Digests bothOfFile(int fd, const std::string& what) {
    Sha256 identity;
    ContentHash content;
    readThrough(fd, what, [&](const char* data, std::size_t size) {
        identity.update(data, size);
        content.update(data, size);
    });
    return {identity.hex(), content.hexDigest()};
}

Digests bothOfBytes(std::string_view bytes) {
    return {ofBytes(bytes), ContentHash::of(bytes)};
}

std::string ofBytes(std::string_view bytes) {
    // A listing digests a short text for every asset it builds: one context per thread serves
    // them all.
    thread_local Sha256 digest;
    digest.restart();
    digest.update(bytes.data(), bytes.size());
    return digest.hex();
}

} // namespace harbory::ContentDigest
