/*
 * Turns the state of an archive check into the texts, flags and rows its window shows. present
 * fills what is common to the phases, such as title, progress and rows, and hands a finished check
 * to results for the verdict. The wording helpers are public, so other screens can phrase damage
 * and progress the same way. Nothing is kept between calls: each one builds a fresh screen from
 * its arguments.
 */
#include "ui/ArchiveCheckPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/StatusText.h"
#include "ui/Texts.h"

#include <algorithm>

namespace harbory::ArchiveCheckPresenter {

using DisplayFormat::counted;
using Phase = ArchiveCheckState::Phase;

namespace {

// Adds up the findings that isDamage does not count as damage. With 2 damaged files and 3 files
// outside the records it answers 3.
long long unknownFiles(const VerifySummary& summary) {
    long long count = 0;
    for (const auto& [kind, found] : summary.counts) {
        if (!isDamage(kind)) {
            count += found;
        }
    }
    return count;
}

// Fills in the verdict of a finished check. The order of the branches matters: a stopped check
// comes first, then damage, then the two intact cases.
void results(const ArchiveCheckState& state, bool canSync, ArchiveCheckScreen& view) {
    const VerifySummary& summary = state.summary;
    // Counts the entries of damagedAssets, not the findings, so this number can differ from the
    // number of damage rows in the list.
    const auto damaged = static_cast<long long>(summary.damagedAssets.size());
    const long long unknown = unknownFiles(summary);
    view.damaged = damaged > 0;
    if (summary.cancelled) {
        view.headline =
            Texts::tr("The check was stopped after %1.")
                .arg(counted(summary.filesChecked, QT_TRANSLATE_N_NOOP("Harbory", "%Ln file"),
                             QT_TRANSLATE_N_NOOP("Harbory", "%Ln files")));
        view.advice = Texts::tr("Nothing was changed. Check again to read the whole archive.");
        // A stopped check gives no verdict: damaged is taken back, intact stays false and no sync
        // is offered. Damage found before the stop still shows in the rows.
        view.damaged = false;
    } else if (damaged > 0) {
        view.headline = damageHeadline(damaged);
        // A problem replaces the advice to sync and leaves offerSync false, even when items were
        // marked. With no problem and nothing marked, the advice stays empty.
        if (!state.problem.empty()) {
            view.advice = StatusText::translated(state.problem);
        } else if (state.markedAssets > 0) {
            view.advice = state.markedAssets == 1
                              ? Texts::tr("Sync to copy it again from your library.")
                              : Texts::tr("Sync to copy them again from your library.");
            // The advice to sync appears whenever items were marked; the button also needs a sync
            // to be possible now.
            view.offerSync = canSync;
        }
    } else if (unknown == 0) {
        view.intact = true;
        view.headline = Texts::tr("Everything in the archive is intact (%1).")
                            .arg(counted(summary.filesChecked,
                                         QT_TRANSLATE_N_NOOP("Harbory", "%Ln file checked"),
                                         QT_TRANSLATE_N_NOOP("Harbory", "%Ln files checked")));
    } else {
        // Files outside the records do not spoil the verdict, but the headline then speaks only of
        // copied files, not of everything in the archive.
        view.intact = true;
        view.headline = Texts::tr("Every copied file is intact (%1).")
                            .arg(counted(summary.filesChecked,
                                         QT_TRANSLATE_N_NOOP("Harbory", "%Ln file checked"),
                                         QT_TRANSLATE_N_NOOP("Harbory", "%Ln files checked")));
    }
    // Stands outside the branches above, so the note also follows a stopped check or a damaged
    // archive.
    if (unknown > 0) {
        view.unknownText =
            (unknown == 1 ? Texts::tr("%1 in the date folders is not in Harbory's "
                                      "records. That is not damage; Harbory leaves it "
                                      "alone.")
                          : Texts::tr("%1 in the date folders are not in Harbory's "
                                      "records. That is not damage; Harbory leaves them "
                                      "alone."))
                .arg(counted(unknown, QT_TRANSLATE_N_NOOP("Harbory", "%Ln file"),
                             QT_TRANSLATE_N_NOOP("Harbory", "%Ln files")));
    }
}

} // namespace

ArchiveCheckScreen present(const ArchiveCheckState& state, bool canSync) {
    ArchiveCheckScreen view;
    view.running = state.phase == Phase::running;
    // A refused check counts as having results, so its reason is shown in their place.
    view.hasResults = state.phase == Phase::finished || state.phase == Phase::refused;
    view.title = view.running ? Texts::tr("Checking the archive…") : Texts::tr("Archive check");
    view.progressText = progressText(state.progress);
    // Bytes come first because files differ in size: 1 of 3 MB gives about 0.33, however many
    // files that is. File counts serve while no byte total is known, and with neither total the
    // fraction stays 0, which also avoids dividing by zero. The clamp holds the value at 1 if more
    // was read than the total foresaw.
    if (state.progress.bytesTotal > 0) {
        view.fraction = std::clamp(static_cast<double>(state.progress.bytesDone) /
                                       static_cast<double>(state.progress.bytesTotal),
                                   0.0, 1.0);
    } else if (state.progress.filesTotal > 0) {
        view.fraction = std::clamp(static_cast<double>(state.progress.filesDone) /
                                       static_cast<double>(state.progress.filesTotal),
                                   0.0, 1.0);
    }
    switch (state.phase) {
    case Phase::idle:
        view.advice =
            Texts::tr("Reads every file in the archive and compares it with what was recorded "
                      "when it was copied.");
        break;
    case Phase::running:
        view.advice =
            Texts::tr("Every file is read and compared with what was recorded when it was "
                      "copied. Syncing waits until the check is over.");
        break;
    // results is not called here, so intact and damaged both stay false.
    case Phase::refused:
        view.headline = Texts::tr("The archive wasn't checked.");
        view.advice = StatusText::translated(state.problem);
        break;
    case Phase::finished:
        results(state, canSync, view);
        break;
    }
    // Filled in whatever the phase, in the order of the findings.
    view.rows.reserve(state.findings.size());
    for (const VerifyFinding& finding : state.findings) {
        view.rows.push_back({findingLabel(finding.kind),
                             QString::fromStdString(finding.relativePath),
                             QString::fromStdString(finding.detail), isDamage(finding.kind)});
    }
    return view;
}

// A finished or refused check does not stand in the way of a new one; only a running one does.
bool canStart(const ScreenFacts& facts) {
    return facts.destinationPath.has_value() && !facts.isSyncing &&
           facts.archiveCheck.phase != Phase::running;
}

QString damageHeadline(long long damagedItems) {
    // The verb has to agree with the number too, so there are two whole sentences, and counted
    // supplies the number with its noun.
    return (damagedItems == 1 ? Texts::tr("%1 in the archive is damaged.")
                              : Texts::tr("%1 in the archive are damaged."))
        .arg(counted(damagedItems, QT_TRANSLATE_N_NOOP("Harbory", "%Ln photo"),
                     QT_TRANSLATE_N_NOOP("Harbory", "%Ln photos")));
}

QString progressText(const VerifyProgress& progress) {
    // The noun follows the total, not the part done: "1 of 40 files", but "1 of 1 file".
    QString text = Texts::tr("%1 of %2")
                       .arg(DisplayFormat::grouped(progress.filesDone),
                            counted(progress.filesTotal, QT_TRANSLATE_N_NOOP("Harbory", "%Ln file"),
                                    QT_TRANSLATE_N_NOOP("Harbory", "%Ln files")));
    if (progress.bytesTotal > 0) {
        text += QStringLiteral(" · ") + Texts::tr("%1 of %2")
                                            .arg(DisplayFormat::bytes(progress.bytesDone),
                                                 DisplayFormat::bytes(progress.bytesTotal));
    }
    return text;
}

QString findingLabel(VerifyFindingKind kind) {
    switch (kind) {
    case VerifyFindingKind::missing:
        return Texts::tr("Missing");
    case VerifyFindingKind::changed:
        return Texts::tr("Changed");
    case VerifyFindingKind::truncated:
        return Texts::tr("Cut short");
    case VerifyFindingKind::unreadable:
        return Texts::tr("Can't be read");
    case VerifyFindingKind::notRegularFile:
        return Texts::tr("Not a regular file");
    case VerifyFindingKind::unknown:
        return Texts::tr("Not in Harbory's records");
    case VerifyFindingKind::unknownTemporary:
        return Texts::tr("Left over from an interrupted copy");
    }
    // Reached only by a value outside the enumeration. Having no default label lets compiler
    // switch warnings point out a kind that has no text.
    return {};
}

} // namespace harbory::ArchiveCheckPresenter
