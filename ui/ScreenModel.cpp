/*
 * Serves QML by running a presenter over a snapshot of the controller's values and packing the
 * result into a map. The snapshot is taken by facts() on the first read and shared by later reads
 * until a controller signal drops it; the presenters themselves run again on each read. Signal
 * handlers drop the snapshot before they emit, because bindings may read back during the emit. The
 * two activity lists work the other way round: refreshLists() pushes rows into them at once.
 * Pinned values, when set, take the place of the controller for all of this.
 */
#include "ui/ScreenModel.h"

#include "app/Exporter.h"
#include "ui/ArchiveCheckPresenter.h"
#include "ui/CompletionPresenter.h"
#include "ui/FailureListPresenter.h"
#include "ui/OnboardingPresenter.h"
#include "ui/ReadyScreenPresenter.h"
#include "ui/ScreenSelection.h"
#include "ui/SettingsPresenter.h"
#include "ui/SyncScreenPresenter.h"

#include <QVariantList>
#include <algorithm>

namespace harbory {

namespace {

// The keys are the names QML reads from the map, so renaming one here means changing the QML as
// well; nothing checks them at compile time.
QVariantMap toMap(const StatCardView& card) {
    return {{"title", card.title}, {"value", card.value}, {"warning", card.warning}};
}

QVariantMap toMap(const VerdictBarView& bar) {
    return {{"icon", bar.icon}, {"tint", bar.tint}, {"text", bar.text}};
}

// These names match the policy strings in the choices of SettingsPresenter::present, so the
// current policy can be compared with a choice. The switch has no default, which lets the compiler
// warn about a new enumerator; the last return only serves a value outside the enum.
QString policyName(ResourcePolicy policy) {
    switch (policy) {
    case ResourcePolicy::originals:
        return QStringLiteral("originals");
    case ResourcePolicy::edited:
        return QStringLiteral("edited");
    case ResourcePolicy::both:
        return QStringLiteral("both");
    }
    return QStringLiteral("both");
}

} // namespace

// Without an exporter nothing is connected and facts() yields a default ScreenFacts, which leaves
// the model usable with setFacts alone.
ScreenModel::ScreenModel(Exporter* exporter, QObject* parent)
    : QObject(parent), exporter_(exporter) {
    if (exporter) {
        // Every observable assignment of the controller ends with derivedValuesChanged, but for
        // the progress of the run and of its activity, which only the sync screen shows.
        connect(exporter, &Exporter::derivedValuesChanged, this, &ScreenModel::invalidate);
        RunController* run = &exporter->run();
        ActivityController* activity = &exporter->activity();
        connect(run, &RunController::progressChanged, this, &ScreenModel::invalidateProgress);
        connect(activity, &ActivityController::progressChanged, this,
                &ScreenModel::invalidateProgress);
        // The braced list has a single element type, so these signals must share one signature;
        // one with other parameters needs its own connect.
        for (auto signal : {&ActivityController::itemsChanged, &ActivityController::filterChanged,
                            &ActivityController::searchChanged}) {
            connect(activity, signal, this, &ScreenModel::refreshLists);
        }
        // Each screen's own sources; the values are read again on the next read.
        const auto follow = [this](auto* source, auto signal, void (ScreenModel::*announced)()) {
            // The inner lambda outlives this call of follow, hence announced is captured by value.
            // Passing this as the context object ends the connection when the model is destroyed.
            connect(source, signal, this, [this, announced] { announce(announced); });
        };
        LibraryController* library = &exporter->library();
        DestinationController* destination = &exporter->destination();
        ScanController* scan = &exporter->scan();
        follow(library, &LibraryController::changed, &ScreenModel::onboardingChanged);
        follow(destination, &DestinationController::changed, &ScreenModel::onboardingChanged);
        follow(run, &RunController::completionChanged, &ScreenModel::completionChanged);
        // completion() passes isSyncing to its presenter, so the map changes when a run starts or
        // stops even if the summary stays the same.
        follow(run, &RunController::isSyncingChanged, &ScreenModel::completionChanged);
        follow(library, &LibraryController::changed, &ScreenModel::completionChanged);
        follow(destination, &DestinationController::changed, &ScreenModel::settingsChanged);
        follow(run, &RunController::isSyncingChanged, &ScreenModel::settingsChanged);
        follow(exporter, &Exporter::resourcePolicyChanged, &ScreenModel::settingsChanged);
        // settingsChanged also announces resetWarning, whose text is made from the facts by
        // FailureListPresenter; that is why the failed rows matter to the settings as well as to
        // the failures list.
        follow(scan, &ScanController::failedRowsChanged, &ScreenModel::settingsChanged);
        follow(scan, &ScanController::failedRowsChanged, &ScreenModel::failuresChanged);
        follow(scan, &ScanController::failedInLedgerChanged, &ScreenModel::failuresChanged);
    }
    // Fills the lists with what the controller already holds, since no signal has arrived yet. The
    // invalidate() after it drops the snapshot taken for this, so the first read from QML takes a
    // new one.
    refreshLists();
    invalidate();
}

// The new values must be in place before refreshLists(), which reads them through facts(). Every
// change signal is then emitted, because pinning can alter any screen. While values are pinned the
// controller's signals still arrive, but reads keep returning the pinned record.
void ScreenModel::setFacts(std::optional<ScreenFacts> facts) {
    pinned_ = std::move(facts);
    refreshLists();
    invalidate();
    emit onboardingChanged();
    emit completionChanged();
    emit settingsChanged();
    emit failuresChanged();
}

void ScreenModel::announce(void (ScreenModel::*signal)()) {
    cached_.reset();
    // emit expands to nothing; this is a plain call through the member pointer.
    emit(this->*signal)();
}

// One drop serves both signals: if a binding reads screen during changed(), a sync read during
// syncChanged() reuses that snapshot unless something dropped it in between.
void ScreenModel::invalidate() {
    cached_.reset();
    emit changed();
    emit syncChanged();
}

// Leaves changed() out so that frequent progress doesn't make QML rebuild the ready screen and the
// other maps. The snapshot is dropped all the same, so whichever property is read next sees the
// new numbers.
void ScreenModel::invalidateProgress() {
    cached_.reset();
    emit syncChanged();
}

// The recentRows and filteredRows properties are CONSTANT, so QML keeps the same two model objects
// and the rows have to be replaced inside them. No signal of this class is emitted here.
void ScreenModel::refreshLists() {
    cached_.reset();
    // The lists are models so that their views keep their place; they follow at once.
    SyncScreen view = SyncScreenPresenter::present(facts());
    recentRows_.update(std::move(view.recentRows));
    filteredRows_.update(std::move(view.filteredRows));
}

// Pinned values win over the snapshot, and the snapshot over a new read of the controller. The
// reference points into pinned_ or cached_, so it must not be kept across anything that resets
// them. cached_ is mutable because the const getters fill it here.
const ScreenFacts& ScreenModel::facts() const {
    if (pinned_) {
        return *pinned_;
    }
    if (!cached_) {
        // exporter_ is a QPointer and turns null when the controller is destroyed; a snapshot
        // taken after that holds the defaults instead of reading a dead object.
        cached_ = exporter_ ? ScreenFacts::fromExporter(*exporter_) : ScreenFacts{};
    }
    return *cached_;
}

QString ScreenModel::screen() const {
    return ScreenSelection::name(ScreenSelection::select(facts()));
}

// Borrows the library problem from the ready screen's presenter, so both screens word it alike.
QVariantMap ScreenModel::onboarding() const {
    const ReadyScreen ready = ReadyScreenPresenter::present(facts());
    // The two parts are joined by a space only when there is a detail. With no problem at all both
    // are empty and the result stays empty, where an unconditional join would give a lone space.
    const QString problem =
        ready.libraryProblemDetail.isEmpty()
            ? ready.libraryProblem
            : ready.libraryProblem + QLatin1Char(' ') + ready.libraryProblemDetail;
    const OnboardingScreen view = OnboardingPresenter::screen(
        facts().onboardingStep, QString::fromStdString(facts().sourceName), problem);
    QVariantList chips;
    for (const OnboardingChipView& chip : view.chips) {
        chips.append(QVariantMap{{"icon", chip.icon}, {"text", chip.text}});
    }
    return {{"visible", view.visible},
            {"icon", view.icon},
            {"title", view.title},
            {"message", view.message},
            {"chips", chips},
            {"steps", view.steps},
            {"reassurance", view.reassurance},
            {"primaryTitle", view.primaryTitle},
            {"primaryAction", view.primaryAction},
            {"secondaryTitle", view.secondaryTitle},
            {"secondaryAction", view.secondaryAction}};
}

QVariantMap ScreenModel::ready() const {
    const ReadyScreen view = ReadyScreenPresenter::present(facts());
    QVariantList cards;
    for (const StatCardView& card : view.cards) {
        cards.append(toMap(card));
    }
    return {{"sourceTitle", view.sourceTitle},
            {"sourceSubtitle", view.sourceSubtitle},
            {"sourceButton", view.sourceButton},
            {"destinationButton", view.destinationButton},
            {"libraryProblem", view.libraryProblem},
            {"libraryProblemDetail", view.libraryProblemDetail},
            {"destinationProblem", view.destinationProblem},
            {"failuresText", view.failuresText},
            {"unreadableText", view.unreadableText},
            {"unreadableDetail", view.unreadableDetail},
            {"destinationTitle", view.destinationTitle},
            {"destinationPath", view.destinationPath},
            {"cards", cards},
            {"notEnoughSpace", view.notEnoughSpace},
            {"notEnoughSpaceHeading", view.notEnoughSpaceHeading},
            {"notEnoughSpaceDetail", view.notEnoughSpaceDetail},
            {"freeUpSpaceSubtitle", view.freeUpSpaceSubtitle},
            {"showResumeBar", view.showResumeBar},
            {"resumeFraction", view.resumeFraction},
            {"verdictKind", view.verdictKind},
            {"scanIndeterminate", view.scanIndeterminate},
            {"scanFraction", view.scanFraction},
            {"scanText", view.scanText},
            {"verdict", toMap(view.verdict)},
            {"needsConfirmation", view.needsConfirmation},
            {"confirmationText", view.confirmationText},
            {"mainButtonTitle", view.mainButtonTitle},
            {"mainButtonEnabled", view.mainButtonEnabled},
            {"mainButtonAction", view.mainButtonAction},
            {"statusLine", view.statusLine},
            {"footerItem", view.footerItem},
            {"showExportReport", view.showExportReport}};
}

// The same presenter also produces the activity rows, which are left out of this map: they reach
// QML through the list models that refreshLists() fills.
QVariantMap ScreenModel::sync() const {
    const SyncScreen view = SyncScreenPresenter::present(facts());
    return {{"paused", view.paused},
            {"title", view.title},
            {"eta", view.eta},
            {"fraction", view.fraction},
            {"percent", view.percent},
            {"countsText", view.countsText},
            {"bytesText", view.bytesText},
            {"downloadLine", view.downloadLine},
            {"pauseTitle", view.pauseTitle},
            {"pauseIcon", view.pauseIcon},
            {"compactText", view.compactText},
            {"percentText", view.percentText},
            {"failedSegment", view.failedSegment},
            {"hiddenCount", view.hiddenCount},
            {"hiddenText", view.hiddenText}};
}

QVariantMap ScreenModel::completion() const {
    // Refers into the snapshot and stays valid through this method, as the further facts() calls
    // here don't drop it.
    const auto& summary = facts().completion;
    const CompletionScreen view =
        CompletionPresenter::present(summary.value_or(CompletionSummary{}), facts().isSyncing,
                                     QString::fromStdString(facts().sourceName));
    QVariantList stats;
    for (const CompletionStatView& stat : view.stats) {
        stats.append(
            QVariantMap{{"value", stat.value}, {"label", stat.label}, {"warning", stat.warning}});
    }
    return {{"title", view.title},
            {"succeeded", view.succeeded},
            {"subtitle", view.subtitle},
            {"destination", view.destination},
            {"stats", stats},
            {"hasFailures", view.hasFailures},
            {"warningText", view.warningText},
            {"retryTitle", view.retryTitle},
            {"retryEnabled", view.retryEnabled},
            {"unreadableNote", view.unreadableNote},
            {"notes", view.notes},
            {"unreadableLines", view.unreadableLines}};
}

// The presenter needs only whether a destination exists, not its path. With a destination and no
// sync, both the policy and the reset are enabled; during a sync, neither is; without a
// destination or a sync, only the policy is.
QVariantMap ScreenModel::settings() const {
    const SettingsScreen view =
        SettingsPresenter::present(facts().destinationPath.has_value(), facts().isSyncing);
    QVariantList choices;
    for (const PolicyChoiceView& choice : view.choices) {
        choices.append(QVariantMap{{"label", choice.label}, {"policy", choice.policy}});
    }
    return {{"choices", choices},
            {"policyEnabled", view.policyEnabled},
            {"resetEnabled", view.resetEnabled}};
}

QVariantMap ScreenModel::failures() const {
    const FailureList view = FailureListPresenter::present(facts());
    QVariantList rows;
    for (const FailureRowView& row : view.rows) {
        rows.append(QVariantMap{
            {"filename", row.filename}, {"reason", row.reason}, {"detail", row.detail}});
    }
    // "empty" is taken from the rows actually listed, not from the failedInLedger count, so it
    // agrees with "rows" in the same map.
    return {{"title", view.title},
            {"summary", view.summary},
            {"rows", rows},
            {"empty", view.rows.empty()}};
}

QVariantMap ScreenModel::archiveCheck() const {
    const ArchiveCheckScreen view =
        ArchiveCheckPresenter::present(facts().archiveCheck, facts().canSync);
    QVariantList rows;
    for (const ArchiveCheckRowView& row : view.rows) {
        rows.append(QVariantMap{{"label", row.label},
                                {"path", row.path},
                                {"detail", row.detail},
                                {"damage", row.damage}});
    }
    // canStart is worked out from the whole facts, apart from the view, which sees only the
    // check's state and canSync. This map has no signal of its own and is announced by changed().
    return {{"canStart", ArchiveCheckPresenter::canStart(facts())},
            {"running", view.running},
            {"hasResults", view.hasResults},
            {"title", view.title},
            {"progressText", view.progressText},
            {"fraction", view.fraction},
            {"headline", view.headline},
            {"advice", view.advice},
            {"unknownText", view.unknownText},
            {"intact", view.intact},
            {"damaged", view.damaged},
            {"offerSync", view.offerSync},
            {"rows", rows}};
}

bool ScreenModel::syncRunning() const {
    return facts().isSyncing;
}

QString ScreenModel::resetWarning() const {
    return FailureListPresenter::resetWarning(facts());
}

QString ScreenModel::resourcePolicy() const {
    return policyName(facts().resourcePolicy);
}

QString ScreenModel::activityFilter() const {
    const std::string_view name = activityFilterName(facts().activityFilter);
    // A string_view need not end in a null character, so the length is passed explicitly.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString ScreenModel::activitySearch() const {
    return QString::fromStdString(facts().activitySearch);
}

QString ScreenModel::versionText() const {
    // HARBORY_VERSION has to be defined by the build as a quoted string, because QStringLiteral
    // accepts only a literal.
    return SettingsPresenter::versionText(QStringLiteral(HARBORY_VERSION));
}

QString ScreenModel::platformText() const {
    return SettingsPresenter::platformText();
}

// Reads no facts: the text is the same whichever library is open.
QString ScreenModel::aboutDescription() const {
    return SettingsPresenter::aboutDescription();
}

} // namespace harbory
