// What the "Check archive" window shows: the progress while the archive is read, then what was
// found and what to do about it. Pure; main thread (translations and the default locale).
#pragma once

#include "app/ArchiveCheck.h"
#include "ui/ScreenFacts.h"

#include <QString>
#include <vector>

namespace harbory {

struct ArchiveCheckRowView {
    // What was found ("Changed", "Not in Harbory's records").
    QString label;
    // Archive-relative path.
    QString path;
    QString detail;
    // Damage, as opposed to a file the records do not know.
    bool damage = false;
};

struct ArchiveCheckScreen {
    bool running = false;
    // The check ended (or could not start) and its results are shown.
    bool hasResults = false;
    QString title;
    // "12 of 40 files · 1.2 MB of 3 MB".
    QString progressText;
    double fraction = 0;
    // The verdict: intact, damaged, stopped or not checked.
    QString headline;
    // What to do next, or why it cannot be done.
    QString advice;
    // Files the records do not know, said apart from the damage.
    QString unknownText;
    bool intact = false;
    bool damaged = false;
    // "Sync now" is offered: damaged items were marked and a sync may start.
    bool offerSync = false;
    std::vector<ArchiveCheckRowView> rows;
};

namespace ArchiveCheckPresenter {

ArchiveCheckScreen present(const ArchiveCheckState& state, bool canSync);

// Whether "Check archive…" may be chosen now: a destination and neither a sync nor a check.
bool canStart(const ScreenFacts& facts);

// "1 photo in the archive is damaged.", "3 photos in the archive are damaged."
QString damageHeadline(long long damagedItems);
// "12 of 40 files", with " · 1.2 MB of 3 MB" once there are bytes to read.
QString progressText(const VerifyProgress& progress);
// The short name of a finding in the list.
QString findingLabel(VerifyFindingKind kind);

} // namespace ArchiveCheckPresenter
} // namespace harbory
