/*
 * Turns one ScreenFacts snapshot into the finished strings, numbers and rows of the syncing
 * screen, keeping no state between calls. present() is the entry point: it computes the fraction
 * once, derives the percentage from it, and builds the activity rows twice, once from everything
 * held and once from what passes the filter and the search. The helpers take plain values rather
 * than the whole snapshot, except downloadLine(), so each rule can be called on its own.
 */
#include "ui/SyncScreenPresenter.h"

#include "core/Timestamp.h"
#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"
#include "ui/Texts.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace harbory::SyncScreenPresenter {

namespace {

using DisplayFormat::bytes;
using DisplayFormat::grouped;
using DisplayFormat::plain;

// Names the file and its percentage only when exactly one download is active; two or more become a
// count.
QString downloadLine(const ScreenFacts& facts) {
    if (facts.isPaused || facts.activeDownloads.empty()) {
        return {};
    }
    if (facts.activeDownloads.size() == 1) {
        const auto& [filename, progress] = *facts.activeDownloads.begin();
        // Both arguments go into one arg() call, which replaces them in a single pass, so a
        // filename holding "%2" is not filled with the percentage.
        return Texts::tr("Downloading %1 — %2%")
            .arg(QString::fromStdString(filename), plain(percent(progress)));
    }
    return Texts::tr("Downloading %1 files…")
        .arg(plain(static_cast<long long>(facts.activeDownloads.size())));
}

} // namespace

double fraction(std::int64_t copiedBytes, std::int64_t failedBytes, std::int64_t totalBytes) {
    // Also keeps the division below from dividing by zero.
    if (totalBytes < 1) {
        return 0;
    }
    // Failed bytes count as done, so a run with failures can still reach the end: 700 copied and
    // 300 failed of 1000 give 1.0.
    const double done = static_cast<double>(copiedBytes) + static_cast<double>(failedBytes);
    return std::clamp(done / static_cast<double>(totalBytes), 0.0, 1.0);
}

int percent(double value) {
    // Truncating rather than rounding keeps 0.999 at 99, so 100 is not shown early.
    return static_cast<int>(std::trunc(std::clamp(value, 0.0, 1.0) * 100.0));
}

std::vector<ActivityItem> filtered(const std::vector<ActivityItem>& items, ActivityFilter filter,
                                   const std::string& search) {
    const QLocale locale;
    const QString needle = locale.toLower(QString::fromStdString(search));
    std::vector<ActivityItem> result;
    for (const ActivityItem& item : items) {
        if (filter == ActivityFilter::failed && !item.failed) {
            continue;
        }
        // An empty search passes every item. Only the filename is searched, not the relative path,
        // and both sides are lowercased by the same default locale.
        if (!needle.isEmpty() &&
            !locale.toLower(QString::fromStdString(item.filename)).contains(needle)) {
            continue;
        }
        result.push_back(item);
    }
    return result;
}

long long hiddenCount(long long logged, std::size_t held, ActivityFilter filter,
                      const std::string& search) {
    // Whether the dropped items would match a filter or search can't be known, so no number is
    // given then. Otherwise 500 logged with 200 held gives 300, and the maximum below stops the
    // count from going negative.
    if (filter != ActivityFilter::all || !search.empty()) {
        return 0;
    }
    return std::max(logged - static_cast<long long>(held), 0LL);
}

ActivityRowView row(const ActivityItem& item) {
    ActivityRowView view;
    view.id = item.id;
    view.failed = item.failed;
    view.icon =
        item.failed ? QStringLiteral("xmark.square.fill") : QStringLiteral("checkmark.square.fill");
    view.filename = QString::fromStdString(item.filename);
    view.relativePath = QString::fromStdString(item.relativePath);
    view.note = item.note ? QString::fromStdString(*item.note) : QString();
    view.detail =
        item.date
            ? Texts::tr("%1 · %2").arg(DisplayFormat::calendarDate(secondsSince1970(*item.date)),
                                       bytes(item.bytes))
            : bytes(item.bytes);
    view.time = DisplayFormat::timeOfDay(secondsSince1970(item.time));
    // The specific error wins over the general note; a failed item with neither keeps an empty
    // errorText.
    if (item.failed) {
        if (item.errorDetail) {
            view.errorText = QString::fromStdString(*item.errorDetail);
        } else if (item.note) {
            view.errorText = QString::fromStdString(*item.note);
        }
    }
    view.trailing = item.failed ? QStringLiteral("—") : bytes(item.bytes);
    return view;
}

SyncScreen present(const ScreenFacts& facts) {
    const QString source = QString::fromStdString(facts.sourceName);
    SyncScreen view;
    view.paused = facts.isPaused;
    view.title = facts.isPaused
                     ? Texts::tr("Paused")
                     : PlatformWords::apply(Texts::tr("Syncing from {library}…"), source);
    // A paused run makes no progress to extrapolate from; an estimate left over from before the
    // pause would only mislead.
    view.eta = facts.etaMinutes && !facts.isPaused ? DisplayFormat::remainingTime(*facts.etaMinutes)
                                                   : QString();
    view.fraction = fraction(facts.copiedBytes, facts.failedBytes, facts.totalBytesToSync);
    view.percent = percent(view.fraction);
    view.countsText =
        Texts::tr("%1 / %2 photos").arg(grouped(facts.syncedCount), grouped(facts.totalToSync));
    view.bytesText =
        Texts::tr("%1 of %2").arg(bytes(facts.copiedBytes), bytes(facts.totalBytesToSync));
    view.downloadLine = downloadLine(facts);
    view.pauseTitle = facts.isPaused ? Texts::tr("Resume") : Texts::tr("Pause");
    view.pauseIcon = facts.isPaused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    view.compactText =
        (facts.isPaused ? Texts::tr("Paused %1 / %2") : Texts::tr("Syncing… %1 / %2"))
            .arg(grouped(facts.syncedCount), grouped(facts.totalToSync));
    view.percentText = Texts::tr("%1%").arg(view.percent);
    view.failedSegment = Texts::tr("Failed · %1").arg(grouped(facts.failedCount));

    for (const ActivityItem& item : facts.recentActivity) {
        view.recentRows.push_back(row(item));
    }
    for (const ActivityItem& item :
         filtered(facts.recentActivity, facts.activityFilter, facts.activitySearch)) {
        view.filteredRows.push_back(row(item));
    }
    // The held count is the size of the whole activity list, not of filteredRows, because the
    // result is the number of items dropped from the log rather than those filtered out.
    view.hiddenCount = hiddenCount(facts.activityLogged, facts.recentActivity.size(),
                                   facts.activityFilter, facts.activitySearch);
    if (view.hiddenCount > 0) {
        view.hiddenText = Texts::tr("…and %1 more").arg(plain(view.hiddenCount));
    }
    return view;
}

} // namespace harbory::SyncScreenPresenter
