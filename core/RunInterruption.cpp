/*
 * Translates a failure into the reason a run is interrupted, or no result when the error matches
 * none. evaluate checks reachability first, then lets the error's domain choose the table its code
 * is looked up in, because the same number can mean different things in different domains.
 */
#include "core/RunInterruption.h"

#include <cerrno>

namespace harbory::RunInterruption {
namespace {

// Foundation's file error codes, kept for errors that arrive in that domain.
enum CocoaCode : long {
    fileReadNoPermission = 257,
    fileWriteNoPermission = 513,
    fileWriteOutOfSpace = 640,
    fileWriteVolumeReadOnly = 642,
};

constexpr long mediaDiskFull = -11807;

std::optional<InterruptReason> cocoaReason(long code) {
    switch (code) {
    case fileReadNoPermission:
    case fileWriteNoPermission:
        return InterruptReason::destinationPermissionDenied;
    case fileWriteVolumeReadOnly:
        return InterruptReason::destinationReadOnly;
    case fileWriteOutOfSpace:
        return InterruptReason::diskFull;
    default:
        return std::nullopt;
    }
}

std::optional<InterruptReason> posixReason(long code) {
    switch (code) {
    case ENXIO:
    case ENODEV:
        return InterruptReason::destinationUnavailable;
    case EPERM:
    case EACCES:
        return InterruptReason::destinationPermissionDenied;
    case EROFS:
        return InterruptReason::destinationReadOnly;
    case ENOSPC:
    // An exhausted quota is reported as a full disk, even if the volume itself has space left.
    case EDQUOT:
        return InterruptReason::diskFull;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<InterruptReason> evaluate(const PlatformError& error, bool destinationReachable) {
    // An unreachable destination outranks whatever the error says, so its domain and code are not
    // consulted.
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
    // Other media codes, the library domain and unknown domains fall through to no result.
    if (domain == ErrorDomain::media && error.code() == mediaDiskFull) {
        return InterruptReason::diskFull;
    }
    return std::nullopt;
}

} // namespace harbory::RunInterruption
