#include "ui/CompletionPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"

namespace harbory::CompletionPresenter {

CompletionScreen present(const CompletionSummary& summary, bool isSyncing,
                         const QString& sourceName) {
    using DisplayFormat::tr;
    CompletionScreen view;
    view.hasFailures = summary.failed >= 1;
    // A run that copied nothing and failed again is no success, whatever was already on disk.
    view.succeeded = !(view.hasFailures && summary.downloaded == 0);
    view.title = view.succeeded ? tr("Sync complete")
                                : tr("%1 still couldn't be copied")
                                      .arg(DisplayFormat::counted(summary.failed, "item", "items"));
    view.subtitle = view.succeeded ? tr("Your photos are now on %1, organized by date")
                                         .arg(QString::fromStdString(summary.destinationName))
                                   : tr("Everything else is already on %1.")
                                         .arg(QString::fromStdString(summary.destinationName));
    view.stats = {{{DisplayFormat::grouped(summary.downloaded), tr("Copied"), false},
                   {DisplayFormat::bytes(summary.onDiskBytes), tr("On disk"), false},
                   {DisplayFormat::grouped(summary.failed), tr("Didn't copy"), view.hasFailures}}};
    if (view.hasFailures) {
        view.warningText =
            PlatformWords::apply(tr("%1 couldn't be copied — the originals are still safe in "
                                    "{library} and nothing was lost. The list says why."),
                                 sourceName)
                .arg(DisplayFormat::counted(summary.failed, "item", "items"));
        view.retryTitle = tr("Retry %1 failed").arg(DisplayFormat::plain(summary.failed));
        view.retryEnabled = !isSyncing;
    }
    return view;
}

} // namespace harbory::CompletionPresenter
