// What the syncing screen, its expanded activity layout and the detailed activity log show:
// the progress fraction and percentage, header, counts, the download line, the pause button,
// the activity rows, the filtered log and how many logged items are no longer held. Pure; main
// thread (translations, the default locale and the local time zone).
#pragma once

#include "ui/ScreenFacts.h"

#include <QString>
#include <vector>

namespace harbory {

struct ActivityRowView {
    long long id = 0;
    bool failed = false;
    QString icon;
    QString filename;
    QString relativePath;
    // Empty: none.
    QString note;
    // The compact row's detail: "{date} · {size}" or the size alone.
    QString detail;
    // The detailed row: the time of day, the failure detail (failed items only) and the
    // trailing size or dash.
    QString time;
    QString errorText;
    QString trailing;
};

struct SyncScreen {
    bool paused = false;
    QString title;
    QString eta;
    double fraction = 0;
    int percent = 0;
    QString countsText;
    QString bytesText;
    // Empty: no download line.
    QString downloadLine;
    QString pauseTitle;
    QString pauseIcon;
    // The expanded layout's compact row.
    QString compactText;
    QString percentText;
    // The detailed log.
    QString failedSegment;
    std::vector<ActivityRowView> recentRows;
    std::vector<ActivityRowView> filteredRows;
    long long hiddenCount = 0;
    // Empty when nothing is hidden.
    QString hiddenText;
};

namespace SyncScreenPresenter {

// (copied + failed) / planned, clamped to 0…1; 0 when nothing is planned.
double fraction(std::int64_t copiedBytes, std::int64_t failedBytes, std::int64_t totalBytes);
// The fraction times 100, truncated.
int percent(double fraction);

// The items, in order, that pass the filter and contain the search text (ignoring case).
std::vector<ActivityItem> filtered(const std::vector<ActivityItem>& items, ActivityFilter filter,
                                   const std::string& search);
// Logged items no longer held, shown only for the unfiltered, unsearched list.
long long hiddenCount(long long logged, std::size_t held, ActivityFilter filter,
                      const std::string& search);

ActivityRowView row(const ActivityItem& item);

SyncScreen present(const ScreenFacts& facts);

} // namespace SyncScreenPresenter
} // namespace harbory
