// An operating-system, library or media failure that keeps the domain and integer code it came
// with, so that rules such as RunInterruption can classify it. what() is the user-readable
// description that the ledger stores and the screens show.
//
// Values are immutable; any thread may read them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace harbory {

namespace ErrorDomain {
// File-system and other system-call failures; the code is the errno value.
inline constexpr std::string_view posix = "NSPOSIXErrorDomain";
// Foundation-style file errors (codes such as 640 "out of space"); kept so that errors carrying
// this domain classify the same way on every platform.
inline constexpr std::string_view cocoa = "NSCocoaErrorDomain";
// The media framework's domain (-11807 is its disk-full code).
inline constexpr std::string_view media = "AVFoundationErrorDomain";
// Failures on the photo library's side (a source file missing, a download failing). They fail
// one asset and never stop a run, whatever their code.
inline constexpr std::string_view library = "HarboryLibraryErrorDomain";
} // namespace ErrorDomain

class PlatformError : public std::runtime_error {
public:
    PlatformError(std::string_view domain, long code, const std::string& description)
        : std::runtime_error(description), domain_(domain), code_(code) {}

    // A POSIX error for errno value `code`; the description is "{context}: {strerror text}" or
    // the strerror text alone when context is empty.
    static PlatformError posix(int code, std::string_view context = {});

    // A library-side failure with the given description.
    static PlatformError library(const std::string& description, long code = 0) {
        return PlatformError(ErrorDomain::library, code, description);
    }

    const std::string& domain() const noexcept { return domain_; }
    long code() const noexcept { return code_; }

private:
    std::string domain_;
    long code_;
};

} // namespace harbory
