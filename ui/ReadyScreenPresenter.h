// What the ready screen shows: the source and destination cards, the three statistic cards,
// the verdict area, the main button or what replaces it, the status line and the footer. The
// source and destination cards are also used by the syncing screen. Pure; main thread
// (translations and the default locale).
#pragma once

#include "ui/ScreenFacts.h"

#include <QString>
#include <array>

namespace harbory {

struct StatCardView {
    QString title;
    QString value;
    bool warning = false;
};

// One line of icon and text in a tint: "secondary", "orange", "green" or "blue".
struct VerdictBarView {
    QString icon;
    QString tint;
    QString text;
};

struct ReadyScreen {
    QString sourceTitle;
    // Empty: no subtitle line.
    QString sourceSubtitle;
    // "Change…", or empty while syncing (no button).
    QString sourceButton;
    // "Choose…", "Change…", or empty while syncing (no button).
    QString destinationButton;
    // The photo library can't be read: what is wrong, in one sentence (empty when nothing is),
    // and the system's or the parser's own words.
    QString libraryProblem;
    QString libraryProblemDetail;
    // The destination's disk isn't there: the sentence that says so (empty when it is).
    QString destinationProblem;
    // The ledger holds failures: "2 items didn't copy" (empty when none).
    QString failuresText;
    // Part of the library can't be read: "1 folder in your library can't be read, so it can't be
    // synced." (empty when all of it can), and the first of them, one "path: reason" a line.
    QString unreadableText;
    QString unreadableDetail;
    QString destinationTitle;
    // Empty without a destination.
    QString destinationPath;

    std::array<StatCardView, 3> cards;

    // The not-enough-space section replaces the resume bar, the verdict area and the button.
    bool notEnoughSpace = false;
    QString notEnoughSpaceHeading;
    QString notEnoughSpaceDetail;
    QString freeUpSpaceSubtitle;

    bool showResumeBar = false;
    double resumeFraction = 0;

    // The verdict area: "scanning", "bar" or "none".
    QString verdictKind;
    // While scanning: a spinner until the total is known, else a bar of scanned out of total.
    bool scanIndeterminate = true;
    double scanFraction = 0;
    QString scanText;
    VerdictBarView verdict;

    // The non-empty-folder confirmation replaces the main button.
    bool needsConfirmation = false;
    QString confirmationText;

    QString mainButtonTitle;
    bool mainButtonEnabled = false;
    // "scan.scanLibrary" or "run.startSync".
    QString mainButtonAction;

    // Empty: no status line.
    QString statusLine;

    // The footer's third item: "viewReport", "openArchive" or "resumes".
    QString footerItem;
    bool showExportReport = false;
};

namespace ReadyScreenPresenter {

ReadyScreen present(const ScreenFacts& facts);

// The last-sync date as the texts use it: "Mar 5", or "the last sync" without a date.
QString lastSyncedText(const std::optional<double>& lastSynced);

} // namespace ReadyScreenPresenter
} // namespace harbory
