/*
 * Builds the whole ready screen from one ScreenFacts snapshot, without changing the facts or
 * calling the controller. present fills the titles first, then takes one of two routes: a lack of
 * space gets its own block, otherwise the resume bar, verdict area and confirmation are worked
 * out. The main button, problem lines and footer follow on both routes. The kind of preflight
 * picks the wording throughout, so a new kind has to be considered in each helper that tests for
 * it.
 */
#include "ui/ReadyScreenPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"
#include "ui/StatusText.h"
#include "ui/Texts.h"
#include "ui/UnreadableText.h"

#include <QStringList>
#include <algorithm>

namespace harbory::ReadyScreenPresenter {

namespace {

using DisplayFormat::bytes;
using DisplayFormat::grouped;

// The symbols are UTF-8 bytes, so they are turned into text with QString::fromUtf8; a Latin-1
// conversion would garble them.
constexpr const char* emDash = "—";
constexpr const char* ellipsis = "…";
// How many unreadable files and folders the screen names; its sentence counts them all.
constexpr std::size_t unreadableListed = 5;

// A translated text with the library's name put in.
struct SourceWords {
    // May be empty while no library is open; PlatformWords::apply then puts in its fallback name.
    QString source;
    QString operator()(const QString& translated) const {
        return PlatformWords::apply(translated, source);
    }
};

// A missing verdict does not count as a lack of space, so present takes the ordinary route until
// one is there.
bool doesNotFit(const ScreenFacts& facts) {
    return facts.spaceVerdict && !facts.spaceVerdict->fits;
}

QString freeText(const ScreenFacts& facts) {
    return facts.freeBytes ? bytes(*facts.freeBytes) : QString::fromUtf8(emDash);
}

// The first run's library figures: the statistics, else the scan's running figures once it
// knows its total, else an ellipsis while scanning and a dash when not.
QString libraryFigure(const ScreenFacts& facts, const QString& fromStats, const QString& fromScan) {
    // Finished statistics win even while a new scan runs, so known figures are not replaced by
    // partial ones.
    if (facts.stats) {
        return fromStats;
    }
    if (facts.isScanning && facts.scanTotal > 0) {
        return fromScan;
    }
    return QString::fromUtf8(facts.isScanning ? ellipsis : emDash);
}

// The warning marks the needed space for a resumed or incremental sync, but the free space in the
// last set, where the need may still be a running figure. The up-to-date set needs nothing and
// never warns.
std::array<StatCardView, 3> cards(const ScreenFacts& facts, const SourceWords& text) {
    const bool warn = doesNotFit(facts);
    if (const auto* resume = facts.preflight.get<PreflightVariant::Resume>()) {
        return {{{text(Texts::tr("Already on disk")), grouped(resume->onDisk), false},
                 {text(Texts::tr("Left to sync")), grouped(resume->leftToSync), false},
                 {text(Texts::tr("Space needed now")), bytes(resume->neededBytes), warn}}};
    }
    if (const auto* incremental = facts.preflight.get<PreflightVariant::Incremental>()) {
        return {{{text(Texts::tr("New since last sync")), grouped(incremental->newCount), false},
                 {text(Texts::tr("Space needed")), bytes(incremental->neededBytes), warn},
                 {text(Texts::tr("Free on disk")), freeText(facts), false}}};
    }
    // This kind carries no figures that are used here, so the two zeros are written out, through
    // the same formatters as the other cards.
    if (facts.preflight.is<PreflightVariant::UpToDate>()) {
        return {{{text(Texts::tr("New since last sync")), grouped(0), false},
                 {text(Texts::tr("Space needed")), bytes(0), false},
                 {text(Texts::tr("Free on disk")), freeText(facts), false}}};
    }
    // Reached by a preflight of none of the kinds above. The empty string only avoids reading
    // absent statistics; libraryFigure returns its first text only when statistics exist, so it is
    // never shown.
    const QString count = libraryFigure(facts, facts.stats ? grouped(facts.stats->totalAssets) : "",
                                        grouped(facts.scanTotal));
    const QString size = libraryFigure(facts, facts.stats ? bytes(facts.stats->totalBytes) : "",
                                       bytes(facts.scanBytes));
    return {{{text(Texts::tr("Photos and videos")), count, false},
             {text(Texts::tr("Space needed")), size, false},
             {text(Texts::tr("Free on disk")), freeText(facts), warn}}};
}

// Sets hasCase on each path, so the caller's starting value does not matter. It says whether this
// kind of preflight carries a date at all, which an empty result alone would not tell.
std::optional<double> lastSynced(const PreflightVariant& preflight, bool& hasCase) {
    hasCase = true;
    if (const auto* incremental = preflight.get<PreflightVariant::Incremental>()) {
        return incremental->lastSynced;
    }
    if (const auto* upToDate = preflight.get<PreflightVariant::UpToDate>()) {
        return upToDate->lastSynced;
    }
    hasCase = false;
    return std::nullopt;
}

// The last return reads spaceVerdict without a check. Callers must make sure it is set and that
// the archive fits: verdictArea returns early without a verdict, and present calls that only when
// doesNotFit is false. Calling this from elsewhere without both checks could read an empty
// optional or claim room that is not there.
VerdictBarView preflightSentence(const ScreenFacts& facts, const SourceWords& text) {
    if (const auto* resume = facts.preflight.get<PreflightVariant::Resume>()) {
        return {
            QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("blue"),
            text(Texts::tr("Picking up where you left off — %1 already on disk, %2 to go. Nothing "
                           "re-downloads."))
                .arg(grouped(resume->onDisk), grouped(resume->leftToSync))};
    }
    // With one new item and no date this reads "Up to date — just 1 new photo or video taken since
    // the last sync."
    if (const auto* incremental = facts.preflight.get<PreflightVariant::Incremental>()) {
        return {QStringLiteral("checkmark.seal.fill"), QStringLiteral("green"),
                text(Texts::tr("Up to date — just %1 taken since %2."))
                    .arg(DisplayFormat::counted(
                             incremental->newCount,
                             QT_TRANSLATE_N_NOOP("Harbory", "%Ln new photo or video"),
                             QT_TRANSLATE_N_NOOP("Harbory", "%Ln new photos and videos")),
                         lastSyncedText(incremental->lastSynced))};
    }
    if (facts.preflight.is<PreflightVariant::UpToDate>()) {
        // Never said while part of the library could not even be looked at.
        if (!facts.unreadable.empty()) {
            return {QStringLiteral("exclamationmark.circle"), QStringLiteral("orange"),
                    text(Texts::tr("Everything that can be read is synced."))};
        }
        return {QStringLiteral("checkmark.seal.fill"), QStringLiteral("green"),
                text(Texts::tr("Everything is synced."))};
    }
    return {QStringLiteral("checkmark.seal.fill"), QStringLiteral("green"),
            text(Texts::tr("Fits with room to spare — %1 needed, %2 will remain free"))
                .arg(bytes(facts.spaceVerdict->neededBytes),
                     bytes(facts.spaceVerdict->remainingBytes))};
}

// The order of the tests matters. A running scan hides any verdict, a missing destination comes
// before a missing verdict, and the sentence is only built once all three are ruled out.
void verdictArea(const ScreenFacts& facts, const SourceWords& text, ReadyScreen& view) {
    if (facts.isScanning) {
        view.verdictKind = QStringLiteral("scanning");
        // A total of zero means the size is not known yet: the bar then shows no fraction, and the
        // division below is skipped.
        view.scanIndeterminate = facts.scanTotal <= 0;
        // 30 of 120 gives 0.25. The clamp keeps the bar full if more items are scanned than the
        // total foresaw, as with 130 of 120.
        view.scanFraction = facts.scanTotal > 0
                                ? std::clamp(static_cast<double>(facts.scanScanned) /
                                                 static_cast<double>(facts.scanTotal),
                                             0.0, 1.0)
                                : 0.0;
        view.scanText = facts.scanTotal < 1
                            ? text(Texts::tr("Calculating library size…"))
                            : text(Texts::tr("Calculating library size… %1 / %2"))
                                  .arg(grouped(facts.scanScanned), grouped(facts.scanTotal));
        return;
    }
    if (!facts.destinationPath) {
        view.verdictKind = QStringLiteral("bar");
        view.verdict = {QStringLiteral("externaldrive.badge.questionmark"),
                        QStringLiteral("secondary"),
                        text(Texts::tr("Choose a destination to check available space."))};
        return;
    }
    // A destination without a verdict shows nothing here; when its free space is unknown too,
    // problems() reports it as out of reach.
    if (!facts.spaceVerdict) {
        view.verdictKind = QStringLiteral("none");
        return;
    }
    view.verdictKind = QStringLiteral("bar");
    view.verdict = preflightSentence(facts, text);
}

// The checks are independent, so several messages can show at once. A field whose check fails
// keeps its empty default.
void problems(const ScreenFacts& facts, const SourceWords& text, ReadyScreen& view) {
    if (facts.libraryProblem) {
        const LibraryProblem& problem = *facts.libraryProblem;
        // Put in with arg() after text() has run, so the platform word replacement cannot alter a
        // path that happens to contain one of those words.
        const QString path = QString::fromStdString(problem.location.string());
        switch (problem.kind) {
        case LibraryProblem::Kind::missing:
            view.libraryProblem = text(Texts::tr("Can't find your photo folder at %1.")).arg(path);
            break;
        case LibraryProblem::Kind::unreadable:
            view.libraryProblem =
                text(Texts::tr("Harbory can't read your photo folder %1.")).arg(path);
            break;
        case LibraryProblem::Kind::catalogUnreadable:
            view.libraryProblem = text(Texts::tr("Harbory can't read the catalog %1.")).arg(path);
            break;
        }
        view.libraryProblemDetail = QString::fromStdString(problem.detail);
    }
    // A chosen destination whose free space is not known is taken to be disconnected.
    if (facts.destinationPath && !facts.freeBytes) {
        view.destinationProblem =
            text(Texts::tr("Can't reach %1 — reconnect the disk or choose another."))
                .arg(QString::fromStdString(facts.destinationName));
    }
    // Held back during a scan.
    if (!facts.unreadable.empty() && !facts.isScanning) {
        view.unreadableText = UnreadableText::beforeRun(facts.unreadable);
        view.unreadableDetail =
            UnreadableText::lines(facts.unreadable, unreadableListed).join(QLatin1Char('\n'));
    }
    // Hidden during a run, when the ledger's count of failures may still change.
    if (facts.failedInLedger > 0 && !facts.isSyncing) {
        view.failuresText = DisplayFormat::counted(
            facts.failedInLedger, QT_TRANSLATE_N_NOOP("Harbory", "%Ln item didn't copy."),
            QT_TRANSLATE_N_NOOP("Harbory", "%Ln items didn't copy."));
    }
}

void mainButton(const ScreenFacts& facts, const SourceWords& text, ReadyScreen& view) {
    if (const auto* incremental = facts.preflight.get<PreflightVariant::Incremental>()) {
        // Digits are not grouped on the button: 1234 gives "Sync 1234 new", while the card for the
        // same count uses the locale's grouping.
        view.mainButtonTitle =
            text(Texts::tr("Sync %1 new")).arg(DisplayFormat::plain(incremental->newCount));
    } else if (facts.preflight.is<PreflightVariant::Resume>()) {
        view.mainButtonTitle = text(Texts::tr("Continue sync"));
    } else if (facts.preflight.is<PreflightVariant::UpToDate>()) {
        view.mainButtonTitle = text(Texts::tr("Check for new photos"));
    } else {
        view.mainButtonTitle = text(Texts::tr("Sync from {library}"));
    }
    // When all is synced the button starts a scan, not a sync, so canSync is not asked; the
    // conditions a scan needs are spelled out instead. Title and action are chosen in separate
    // tests and must stay in step for this kind.
    if (facts.preflight.is<PreflightVariant::UpToDate>()) {
        view.mainButtonEnabled =
            facts.accessGranted && facts.destinationPath && !facts.isScanning && !facts.isSyncing;
        view.mainButtonAction = QStringLiteral("scan.scanLibrary");
    } else {
        view.mainButtonEnabled = facts.canSync;
        view.mainButtonAction = QStringLiteral("run.startSync");
    }
}

} // namespace

// The fallback is a noun phrase made to fit after "since"; a caller with another sentence around
// it has to check for a date first, as present does.
QString lastSyncedText(const std::optional<double>& lastSynced) {
    return lastSynced ? DisplayFormat::monthDay(*lastSynced) : Texts::tr("the last sync");
}

ReadyScreen present(const ScreenFacts& facts) {
    const SourceWords text{QString::fromStdString(facts.sourceName)};
    ReadyScreen view;

    view.sourceTitle = text(Texts::tr("{library}"));
    // Without a library name the generic words would hide which folder failed, so its own name is
    // shown: "/data/Pictures" gives "Pictures". A path such as "/" or "/data/Pictures/" has an
    // empty filename and is shown whole.
    if (facts.sourceName.empty() && facts.libraryProblem) {
        view.sourceTitle =
            QString::fromStdString(facts.libraryProblem->location.filename().empty()
                                       ? facts.libraryProblem->location.string()
                                       : facts.libraryProblem->location.filename().string());
    }
    // The last sync date is appended inside this block, so without statistics the subtitle stays
    // empty even if a date is known.
    if (facts.stats) {
        view.sourceSubtitle =
            text(Texts::tr("%1 · %2"))
                .arg(DisplayFormat::counted(facts.stats->totalAssets,
                                            QT_TRANSLATE_N_NOOP("Harbory", "%Ln item"),
                                            QT_TRANSLATE_N_NOOP("Harbory", "%Ln items")),
                     bytes(facts.stats->totalBytes));
        bool hasDateCase = false;
        const std::optional<double> date = lastSynced(facts.preflight, hasDateCase);
        // Without a date the sentence has nothing to say ("last synced the last sync").
        if (hasDateCase && date) {
            view.sourceSubtitle += text(Texts::tr(" · last synced %1")).arg(lastSyncedText(date));
        }
    }

    // Both button titles stay empty during a run.
    if (!facts.isSyncing) {
        view.sourceButton = text(Texts::tr("Change…"));
        view.destinationButton =
            facts.destinationPath ? text(Texts::tr("Change…")) : text(Texts::tr("Choose…"));
    }
    view.destinationTitle = facts.destinationPath ? QString::fromStdString(facts.destinationName)
                                                  : text(Texts::tr("Not chosen"));
    if (facts.destinationPath) {
        view.destinationPath = QString::fromStdString(*facts.destinationPath);
    }

    view.cards = cards(facts, text);

    // Lack of space takes the place of the verdict area, the resume bar and the folder
    // confirmation; none of these are filled in on this route.
    if (doesNotFit(facts)) {
        const SpaceVerdict& verdict = *facts.spaceVerdict;
        view.notEnoughSpace = true;
        view.notEnoughSpaceHeading = text(Texts::tr("Not enough space on %1"))
                                         .arg(QString::fromStdString(facts.destinationName));
        view.notEnoughSpaceDetail = text(Texts::tr("Needs %1, only %2 free — %3 short."))
                                        .arg(bytes(verdict.neededBytes), bytes(verdict.freeBytes),
                                             bytes(verdict.shortfallBytes));
        view.freeUpSpaceSubtitle = text(Texts::tr("Make at least %1 free on this disk"))
                                       .arg(bytes(verdict.shortfallBytes));
        view.verdictKind = QStringLiteral("none");
    } else {
        if (const auto* resume = facts.preflight.get<PreflightVariant::Resume>()) {
            view.showResumeBar = true;
            // Keeps the bar within its range whatever fraction the preflight reports.
            view.resumeFraction = std::clamp(resume->fractionDone, 0.0, 1.0);
        }
        verdictArea(facts, text, view);
        // Asked on this route even while the verdict is still missing, since a missing verdict is
        // not a lack of space.
        view.needsConfirmation = facts.destinationNeedsConfirmation;
        if (view.needsConfirmation) {
            view.confirmationText =
                text(Texts::tr(
                         "“%1” isn't empty. Harbory will add your date-organized archive here and "
                         "never deletes anything already in it."))
                    .arg(QString::fromStdString(facts.destinationName));
        }
    }
    // Runs on both routes: the button keeps its title when space is short, and whether a sync may
    // start rests on canSync alone.
    mainButton(facts, text, view);
    problems(facts, text, view);

    // During a scan the verdict area already shows the progress, so the status line is left empty.
    if (!facts.isScanning) {
        view.statusLine = StatusText::translated(facts.status);
    }

    // Incremental and up-to-date preflights both end in the last branch.
    if (facts.preflight.is<PreflightVariant::Resume>()) {
        view.footerItem = QStringLiteral("viewReport");
    } else if (facts.preflight.is<PreflightVariant::FirstRun>()) {
        view.footerItem = QStringLiteral("resumes");
    } else {
        view.footerItem = QStringLiteral("openArchive");
    }
    view.showExportReport = facts.destinationPath && !facts.isSyncing;
    return view;
}

} // namespace harbory::ReadyScreenPresenter
