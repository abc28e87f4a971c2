#include "ui/CompletionPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"

namespace harbory::CompletionPresenter {

CompletionScreen present(const CompletionSummary& summary, bool isSyncing,
                         const QString& sourceName) {
    using DisplayFormat::tr;
    CompletionScreen view;
    view.subtitle = tr("Your photos are now on %1, organized by date")
                        .arg(QString::fromStdString(summary.destinationName));
    view.hasFailures = summary.failed >= 1;
    view.stats = {
        {{DisplayFormat::grouped(summary.downloaded), tr("Downloaded"), false},
         {DisplayFormat::bytes(summary.onDiskBytes), tr("On disk"), false},
         {DisplayFormat::grouped(summary.failed), tr("Didn't download"), view.hasFailures}}};
    if (view.hasFailures) {
        view.warningText =
            PlatformWords::apply(tr("%1 items couldn't be downloaded from iCloud — they're still "
                                    "safe in iCloud and weren't lost. Retrying usually fixes "
                                    "most of them."),
                                 sourceName)
                .arg(DisplayFormat::plain(summary.failed));
        view.retryTitle = tr("Retry %1 failed").arg(DisplayFormat::plain(summary.failed));
        view.retryEnabled = !isSyncing;
    }
    return view;
}

} // namespace harbory::CompletionPresenter
