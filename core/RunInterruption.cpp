#include "core/RunInterruption.h"

#include <cerrno>

namespace harbory::RunInterruption {
namespace {

// Foundation's file error codes, kept for errors that arrive in that domain.
enum CocoaCode : long {
    fileNoSuchFile = 4,
    fileReadNoPermission = 257,
    fileReadNoSuchFile = 260,
    fileWriteNoPermission = 513,
    fileWriteOutOfSpace = 640,
    fileWriteVolumeReadOnly = 642,
};

constexpr long mediaDiskFull = -11807;

std::optional<InterruptReason> cocoaReason(long code) {
    switch (code) {
    case fileNoSuchFile:
    case fileReadNoPermission:
    case fileReadNoSuchFile:
    case fileWriteNoPermission:
    case fileWriteVolumeReadOnly:
        return InterruptReason::destinationUnavailable;
    case fileWriteOutOfSpace:
        return InterruptReason::diskFull;
    default:
        return std::nullopt;
    }
}

std::optional<InterruptReason> posixReason(long code) {
    switch (code) {
    case EPERM:
    case ENOENT:
    case ENXIO:
    case EACCES:
    case ENODEV:
    case EROFS:
        return InterruptReason::destinationUnavailable;
    case ENOSPC:
    case EDQUOT:
        return InterruptReason::diskFull;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<InterruptReason> evaluate(const PlatformError& error, bool destinationReachable) {
    if (!destinationReachable) {
        return InterruptReason::destinationUnavailable;
    }
    const std::string& domain = error.domain();
    if (domain == ErrorDomain::cocoa) {
        return cocoaReason(error.code());
    }
    if (domain == ErrorDomain::posix) {
        return posixReason(error.code());
    }
    if (domain == ErrorDomain::media && error.code() == mediaDiskFull) {
        return InterruptReason::diskFull;
    }
    return std::nullopt;
}

} // namespace harbory::RunInterruption
