#include "ui/CompletionPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"
#include "ui/Texts.h"

namespace harbory::CompletionPresenter {

CompletionScreen present(const CompletionSummary& summary, bool isSyncing,
                         const QString& sourceName) {
    CompletionScreen view;
    view.hasFailures = summary.failed >= 1;
    // A run that copied nothing and failed again is no success, whatever was already on disk.
    view.succeeded = !(view.hasFailures && summary.downloaded == 0);
    view.title = view.succeeded
                     ? Texts::tr("Sync complete")
                     : DisplayFormat::counted(
                           summary.failed,
                           QT_TRANSLATE_N_NOOP("Harbory", "%Ln item still couldn't be copied"),
                           QT_TRANSLATE_N_NOOP("Harbory", "%Ln items still couldn't be copied"));
    // The disk's name stands on a line of its own: inside a sentence, a name such as "the
    // cloud" or "nothing" would change what the sentence says.
    view.subtitle = view.succeeded
                        ? Texts::tr("Your photos are now in your archive, organized by date:")
                        : Texts::tr("Everything else is already in your archive:");
    view.destination = QString::fromStdString(summary.destinationName);
    view.stats = {
        {{DisplayFormat::grouped(summary.downloaded), Texts::tr("Copied"), false},
         {DisplayFormat::bytes(summary.onDiskBytes), Texts::tr("On disk"), false},
         {DisplayFormat::grouped(summary.failed), Texts::tr("Didn't copy"), view.hasFailures}}};
    if (view.hasFailures) {
        // The count first and the name last: a name holding "%1" stays as it is.
        view.warningText = PlatformWords::apply(
            DisplayFormat::counted(
                summary.failed,
                QT_TRANSLATE_N_NOOP("Harbory", "%Ln item couldn't be copied — the original is "
                                               "still safe in {library} and nothing was lost. "
                                               "The list says why."),
                QT_TRANSLATE_N_NOOP("Harbory", "%Ln items couldn't be copied — the originals are "
                                               "still safe in {library} and nothing was lost. "
                                               "The list says why.")),
            sourceName);
        view.retryTitle = Texts::tr("Retry %1 failed").arg(DisplayFormat::plain(summary.failed));
        view.retryEnabled = !isSyncing;
    }
    return view;
}

} // namespace harbory::CompletionPresenter
