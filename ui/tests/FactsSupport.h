// Small builders of controller values for the presenter tests.
#pragma once

#include "ui/ScreenFacts.h"

#include <QString>
#include <ostream>

// Gives the tests one consistent baseline of facts to alter, and makes failed QString comparisons
// readable. GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in QString's
// own namespace, which these macros open when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace harbory::test {

// 2024-03-05 12:00:00 UTC.
inline constexpr double march5 = 1709640000.0;

// A ready archive with access, a destination named "Backup" and statistics.
inline ScreenFacts readyFacts() {
    ScreenFacts facts;
    facts.didCompleteLaunchCheck = true;
    facts.onboardingStep = OnboardingStep::ready;
    facts.accessGranted = true;
    facts.sourceName = "Pictures";
    facts.destinationPath = "/media/disk/Backup";
    facts.destinationName = "Backup";
    facts.freeBytes = 500'000'000'000;
    LibraryStats stats;
    stats.totalAssets = 12345;
    stats.totalBytes = 2'500'000'000;
    facts.stats = stats;
    // The verdict repeats totalBytes and freeBytes by hand; a test that changes one of them must
    // replace or reset the verdict too.
    facts.spaceVerdict = SpaceVerdict::evaluate(2'500'000'000, 500'000'000'000);
    facts.canSync = true;
    return facts;
}

inline ActivityItem item(long long id, std::string filename, bool failed = false) {
    ActivityItem result;
    result.id = id;
    result.time = Timestamp(Seconds(march5));
    result.filename = filename;
    result.relativePath = "2024/2024-03/05/" + filename;
    result.bytes = 2'400'000;
    result.failed = failed;
    return result;
}

} // namespace harbory::test
