// What the completion screen shows for a finished run: the subtitle, the three figures, the
// failure explanation, what else the run has to point out (unreadable parts of the library,
// damaged originals, guessed dates) and the buttons. Pure; main thread (translations, the default
// locale).
#pragma once

#include "app/CompletionSummary.h"

#include <QString>
#include <QStringList>
#include <array>

namespace harbory {

struct CompletionStatView {
    QString value;
    QString label;
    bool warning = false;
};

struct CompletionScreen {
    // "Sync complete", or what went wrong when nothing could be copied.
    QString title;
    // Green check, or an orange warning when nothing could be copied.
    bool succeeded = true;
    QString subtitle;
    // The archive's disk or folder name, shown under the subtitle.
    QString destination;
    std::array<CompletionStatView, 3> stats;
    bool hasFailures = false;
    // Empty without failures.
    QString warningText;
    QString retryTitle;
    bool retryEnabled = false;
    // What of the library could not be read (empty when all of it could), and under it the
    // first of those files and folders, "path: reason", then "… and N more".
    QString unreadableNote;
    QStringList unreadableLines;
    // The other points, one sentence each: damaged originals, guessed dates.
    QStringList notes;
};

namespace CompletionPresenter {

// How many unreadable files and folders the screen names; its sentence counts them all.
inline constexpr std::size_t unreadableListed = 5;

CompletionScreen present(const CompletionSummary& summary, bool isSyncing,
                         const QString& sourceName);

} // namespace CompletionPresenter
} // namespace harbory
