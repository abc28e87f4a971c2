/*
 * Tests which errors stop a whole run and for what reason, and which concern a single item and
 * give no reason. Reachability of the destination comes first: if it is unreachable, that is the
 * reason for any of the errors tried. Otherwise the error's domain and code decide together, which
 * a table covers pair by pair before errors built by PlatformError::posix() are tried.
 */
#include "core/RunInterruption.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harbory {
namespace {

using Reason = std::optional<InterruptReason>;

TEST(RunInterruption, UnreachableDestinationStopsTheRunWhateverTheError) {
    // With a reachable destination these would give different answers, such as diskFull for ENOSPC
    // and nothing for EIO. Getting one answer for all shows that the flag is weighed before the
    // error.
    const std::vector<PlatformError> errors = {
        PlatformError::posix(ENOSPC),
        PlatformError::posix(EIO),
        PlatformError(ErrorDomain::cocoa, 640, "out of space"),
        PlatformError(ErrorDomain::media, -11807, "disk full"),
        PlatformError::library("The download failed."),
    };
    for (const PlatformError& error : errors) {
        EXPECT_EQ(RunInterruption::evaluate(error, false), InterruptReason::destinationUnavailable)
            << error.domain() << " " << error.code();
    }
}

TEST(RunInterruption, ReachableDestinationIsJudgedByDomainAndCode) {
    struct Case {
        std::string_view domain;
        long code;
        Reason expected;
    };
    const Reason unavailable = InterruptReason::destinationUnavailable;
    const Reason full = InterruptReason::diskFull;
    const Reason denied = InterruptReason::destinationPermissionDenied;
    const Reason readOnly = InterruptReason::destinationReadOnly;
    // A code counts only within its own domain: 640 means a full disk under cocoa and nothing
    // under posix, and ENOSPC the reverse, as the cocoa row with 28, its number on Linux, shows.
    // Pairs without a rule give an empty result.
    const std::vector<Case> cases = {
        // A missing file inside a reachable destination is the asset's trouble.
        {ErrorDomain::cocoa, 4, std::nullopt},
        {ErrorDomain::cocoa, 257, denied},
        {ErrorDomain::cocoa, 260, std::nullopt},
        {ErrorDomain::cocoa, 513, denied},
        {ErrorDomain::cocoa, 642, readOnly},
        {ErrorDomain::cocoa, 640, full},
        {ErrorDomain::cocoa, 3, std::nullopt},
        {ErrorDomain::cocoa, 28, std::nullopt},
        {ErrorDomain::posix, EPERM, denied},
        {ErrorDomain::posix, ENOENT, std::nullopt},
        {ErrorDomain::posix, ENXIO, unavailable},
        {ErrorDomain::posix, EACCES, denied},
        {ErrorDomain::posix, ENODEV, unavailable},
        {ErrorDomain::posix, EROFS, readOnly},
        {ErrorDomain::posix, ENOSPC, full},
        {ErrorDomain::posix, EDQUOT, full},
        {ErrorDomain::posix, EIO, std::nullopt},
        {ErrorDomain::posix, 640, std::nullopt},
        {ErrorDomain::posix, -11807, std::nullopt},
        {ErrorDomain::media, -11807, full},
        {ErrorDomain::media, -11800, std::nullopt},
        {ErrorDomain::media, ENOSPC, std::nullopt},
        // Library-side failures belong to one asset, whatever their code.
        {ErrorDomain::library, ENOSPC, std::nullopt},
        {ErrorDomain::library, 640, std::nullopt},
        // Domains are compared exactly.
        {"nsposixerrordomain", ENOSPC, std::nullopt},
        {"NSCocoaErrorDomain ", 640, std::nullopt},
        {"", ENOSPC, std::nullopt},
    };
    for (const Case& c : cases) {
        // The message is the same for every row, so only the domain and the code can make the
        // difference.
        const PlatformError error(c.domain, c.code, "failure");
        EXPECT_EQ(RunInterruption::evaluate(error, true), c.expected)
            << "'" << c.domain << "' " << c.code;
    }
}

// Relies on posix() storing the errno value as the code under the posix domain; under another
// domain the same numbers would not give these reasons. The operation named in the second argument
// does not affect the verdict.
TEST(RunInterruption, PosixErrorsFromTheFileSystemClassifyByErrno) {
    EXPECT_EQ(RunInterruption::evaluate(PlatformError::posix(ENOSPC, "write"), true),
              InterruptReason::diskFull);
    EXPECT_EQ(RunInterruption::evaluate(PlatformError::posix(EDQUOT, "write"), true),
              InterruptReason::diskFull);
    EXPECT_EQ(RunInterruption::evaluate(PlatformError::posix(EACCES, "open"), true),
              InterruptReason::destinationPermissionDenied);
    EXPECT_EQ(RunInterruption::evaluate(PlatformError::posix(ENOENT, "open"), true), std::nullopt);
}

} // namespace
} // namespace harbory
