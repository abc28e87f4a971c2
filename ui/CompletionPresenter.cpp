#include "ui/CompletionPresenter.h"

#include "engine/SyncMessages.h"
#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"

namespace harbory::CompletionPresenter {

namespace {

QString unreadableNote(const CompletionSummary& summary) {
    using DisplayFormat::tr;
    if (summary.unreadable.empty()) {
        return {};
    }
    return (summary.unreadable.size() == 1
                ? tr("%1 in your library couldn't be read and was not synced.")
                : tr("%1 in your library couldn't be read and were not synced."))
        .arg(QString::fromStdString(unreadableCounted(summary.unreadable)));
}

QStringList notes(const CompletionSummary& summary) {
    using DisplayFormat::tr;
    QStringList notes;
    if (summary.damaged > 0) {
        notes.append(summary.damaged == 1
                         ? tr("1 original in your library is damaged; it was copied as it is.")
                         : tr("%1 originals in your library are damaged; they were copied as "
                              "they are.")
                               .arg(DisplayFormat::grouped(summary.damaged)));
    }
    if (summary.datedByFileTime > 0) {
        notes.append(summary.datedByFileTime == 1
                         ? tr("1 photo or video is dated by its file's time only: it carries no "
                              "capture date, so its day may be wrong.")
                         : tr("%1 photos and videos are dated by their files' time only: they "
                              "carry no capture date, so their day may be wrong.")
                               .arg(DisplayFormat::grouped(summary.datedByFileTime)));
    }
    return notes;
}

} // namespace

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
    // Never a claim about the whole library while part of it could not even be read.
    const bool someUnreadable = !summary.unreadable.empty();
    const QString destination = QString::fromStdString(summary.destinationName);
    if (view.succeeded) {
        view.subtitle = someUnreadable
                            ? tr("The photos that could be read are now on %1, organized by date")
                                  .arg(destination)
                            : tr("Your photos are now on %1, organized by date").arg(destination);
    } else {
        view.subtitle =
            someUnreadable
                ? tr("Everything else that could be read is already on %1.").arg(destination)
                : tr("Everything else is already on %1.").arg(destination);
    }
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
    view.unreadableNote = unreadableNote(summary);
    view.notes = notes(summary);
    for (const std::string& line : unreadableLines(summary.unreadable, unreadableListed)) {
        view.unreadableLines.append(QString::fromStdString(line));
    }
    return view;
}

} // namespace harbory::CompletionPresenter
