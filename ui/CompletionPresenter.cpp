/*
 * Builds the screen shown after a sync from the run's summary. Two facts steer the wording:
 * whether the run counts as a success, and whether part of the library could not be read. Failures
 * are handled apart from success, since a run can copy some items, fail on others and still be
 * titled complete.
 */
#include "ui/CompletionPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"
#include "ui/Texts.h"
#include "ui/UnreadableText.h"

namespace harbory::CompletionPresenter {

namespace {

// The two notes are independent: a run may give both, one or none, with damaged originals always
// first.
QStringList notes(const CompletionSummary& summary) {
    QStringList notes;
    if (summary.damaged > 0) {
        notes.append(DisplayFormat::counted(
            summary.damaged,
            QT_TRANSLATE_N_NOOP("Harbory", "%Ln original in your library is damaged; it was "
                                           "copied as it is."),
            QT_TRANSLATE_N_NOOP("Harbory", "%Ln originals in your library are damaged; they "
                                           "were copied as they are.")));
    }
    if (summary.datedByFileTime > 0) {
        notes.append(DisplayFormat::counted(
            summary.datedByFileTime,
            QT_TRANSLATE_N_NOOP("Harbory", "%Ln photo or video is dated by its file's time "
                                           "only: it carries no capture date, so its day may "
                                           "be wrong."),
            QT_TRANSLATE_N_NOOP("Harbory", "%Ln photos and videos are dated by their files' "
                                           "time only: they carry no capture date, so their "
                                           "day may be wrong.")));
    }
    return notes;
}

} // namespace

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
    // Never a claim about the whole library while part of it could not even be read.
    const bool someUnreadable = !summary.unreadable.empty();
    if (view.succeeded) {
        // Each of the four subtitles ends in a colon because the destination follows on its own
        // line.
        view.subtitle =
            someUnreadable
                ? Texts::tr("The photos that could be read are now in your archive, organized by "
                            "date:")
                : Texts::tr("Your photos are now in your archive, organized by date:");
    } else {
        view.subtitle = someUnreadable
                            ? Texts::tr("Everything else that could be read is already in your "
                                        "archive:")
                            : Texts::tr("Everything else is already in your archive:");
    }
    view.destination = QString::fromStdString(summary.destinationName);
    view.stats = {
        {{DisplayFormat::grouped(summary.downloaded), Texts::tr("Copied"), false},
         {DisplayFormat::bytes(summary.onDiskBytes), Texts::tr("On disk"), false},
         {DisplayFormat::grouped(summary.failed), Texts::tr("Didn't copy"), view.hasFailures}}};
    // Depends on the failures alone, so a run titled complete can still show the warning and the
    // retry button. Without failures these fields keep their defaults.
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
        // The button stays visible during a sync but cannot start a second one.
        view.retryEnabled = !isSyncing;
    }
    // Unreadable parts are reported separately from failed items: they change neither the failure
    // count nor the success of the run.
    view.unreadableNote = UnreadableText::afterRun(summary.unreadable);
    view.notes = notes(summary);
    view.unreadableLines = UnreadableText::lines(summary.unreadable, unreadableListed);
    return view;
}

} // namespace harbory::CompletionPresenter
