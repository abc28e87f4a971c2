// What the completion screen shows for a finished run: the subtitle, the three figures, the
// failure explanation and the buttons. Pure; main thread (translations, the default locale).
#pragma once

#include "app/CompletionSummary.h"

#include <QString>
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
};

namespace CompletionPresenter {

CompletionScreen present(const CompletionSummary& summary, bool isSyncing,
                         const QString& sourceName);

} // namespace CompletionPresenter
} // namespace harbory
