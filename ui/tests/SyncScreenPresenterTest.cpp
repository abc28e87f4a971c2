/*
 * Checks what SyncScreenPresenter shows while a sync runs or is paused: progress, the download
 * line, the activity rows and the list's filter and search. present() builds the whole screen from
 * ScreenFacts, while fraction, percent, row, filtered and hiddenCount are also tested directly
 * with small values. Tests of the whole screen start from syncingFacts(). The expected texts need
 * US English as the default locale.
 */
#include "ui/SyncScreenPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

using test::item;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

ScreenFacts syncingFacts() {
    ScreenFacts facts = test::readyFacts();
    facts.isSyncing = true;
    facts.syncedCount = 1234;
    facts.totalToSync = 5000;
    // Bytes and counts give different shares on purpose of the checks below: 250 MB of 1 GB is
    // 25%, while 1,234 of 5,000 would be cut to 24%. The "25%" in RunningScreen thus shows that
    // progress follows the bytes.
    facts.copiedBytes = 250'000'000;
    facts.totalBytesToSync = 1'000'000'000;
    facts.etaMinutes = 3;
    return facts;
}

TEST(SyncScreenPresenterTest, FractionCountsFailedBytesAndStaysWithinOne) {
    struct Case {
        std::int64_t copied, failed, total;
        double fraction;
        int percent;
    };
    // A total of zero gives 0 even with 500 bytes copied, so there is no division by zero. 900 +
    // 300 of 1,000 would be 1.2 and is held at 1; -5 is held at 0. The percentage is cut, not
    // rounded: 0.999 gives 99, so 100 is not shown early.
    const Case cases[] = {
        {0, 0, 0, 0.0, 0},         {500, 0, 0, 0.0, 0},        {250, 0, 1000, 0.25, 25},
        {250, 250, 1000, 0.5, 50}, {900, 300, 1000, 1.0, 100}, {999, 0, 1000, 0.999, 99},
        {-5, 0, 1000, 0.0, 0},
    };
    for (const Case& c : cases) {
        const double fraction = SyncScreenPresenter::fraction(c.copied, c.failed, c.total);
        EXPECT_DOUBLE_EQ(fraction, c.fraction) << c.copied << "+" << c.failed << "/" << c.total;
        EXPECT_EQ(SyncScreenPresenter::percent(fraction), c.percent);
    }
}

TEST(SyncScreenPresenterTest, RunningScreen) {
    ScreenFacts facts = syncingFacts();
    // 0.427 appears as 42%, cut down in the same way as the total.
    facts.activeDownloads = {{"IMG_0001.HEIC", 0.427}};
    const SyncScreen view = SyncScreenPresenter::present(facts);
    EXPECT_EQ(view.title, utf8("Syncing from Pictures…"));
    EXPECT_EQ(view.eta, "about 3 minutes left");
    EXPECT_EQ(view.countsText, "1,234 / 5,000 photos");
    EXPECT_EQ(view.bytesText, "250 MB of 1 GB");
    EXPECT_EQ(view.downloadLine, utf8("Downloading IMG_0001.HEIC — 42%"));
    EXPECT_EQ(view.pauseTitle, "Pause");
    EXPECT_EQ(view.pauseIcon, "pause.fill");
    EXPECT_EQ(view.compactText, utf8("Syncing… 1,234 / 5,000"));
    EXPECT_EQ(view.percentText, "25%");
}

TEST(SyncScreenPresenterTest, TwoDownloadsGiveAPlainCountAndNoName) {
    ScreenFacts facts = syncingFacts();
    facts.activeDownloads = {{"A.HEIC", 0.1}, {"B.MOV", 0.9}};
    EXPECT_EQ(SyncScreenPresenter::present(facts).downloadLine, utf8("Downloading 2 files…"));
}

TEST(SyncScreenPresenterTest, PausedHidesTheDownloadLineAndTheEstimateAndOffersResume) {
    ScreenFacts facts = syncingFacts();
    facts.isPaused = true;
    // A download is still listed, so the empty line below comes from the pause and not from a lack
    // of downloads.
    facts.activeDownloads = {{"A.HEIC", 0.1}};
    const SyncScreen view = SyncScreenPresenter::present(facts);
    EXPECT_TRUE(view.paused);
    EXPECT_EQ(view.title, "Paused");
    EXPECT_TRUE(view.downloadLine.isEmpty());
    // The facts still carry the estimate from before the pause.
    EXPECT_TRUE(view.eta.isEmpty());
    EXPECT_EQ(view.pauseTitle, "Resume");
    EXPECT_EQ(view.pauseIcon, "play.fill");
    EXPECT_EQ(view.compactText, "Paused 1,234 / 5,000");
}

TEST(SyncScreenPresenterTest, ActivityRowsShowDateAndSizeOrSizeAlone) {
    ActivityItem dated = item(1, "IMG_1.HEIC");
    dated.date = Timestamp(Seconds(test::march5));
    ActivityItem failed = item(2, "IMG_2.HEIC", true);
    failed.note = "not downloaded";
    ActivityItem failedWithDetail = item(3, "IMG_3.HEIC", true);
    failedWithDetail.note = "note";
    // This item has both a note and a detail, and the detail wins as the error text. The item
    // before it has just a note, which then serves as the error text.
    failedWithDetail.errorDetail = "Network unreachable";

    const ActivityRowView datedRow = SyncScreenPresenter::row(dated);
    EXPECT_EQ(datedRow.detail, utf8("3/5/2024 · 2.4 MB"));
    EXPECT_EQ(datedRow.icon, "checkmark.square.fill");
    // Qt versions differ on the space before PM (a narrow no-break space in newer locale data).
    EXPECT_EQ(QString(datedRow.time).replace(QChar(0x202F), QLatin1Char(' ')), "12:00:00 PM");
    EXPECT_EQ(datedRow.trailing, "2.4 MB");
    EXPECT_TRUE(datedRow.errorText.isEmpty());

    const ActivityRowView failedRow = SyncScreenPresenter::row(failed);
    EXPECT_EQ(failedRow.detail, "2.4 MB");
    EXPECT_EQ(failedRow.icon, "xmark.square.fill");
    EXPECT_EQ(failedRow.note, "not downloaded");
    EXPECT_EQ(failedRow.errorText, "not downloaded");
    // A failed row has a dash where a copied one has its size; the size can still be read in the
    // row's detail.
    EXPECT_EQ(failedRow.trailing, utf8("—"));
    EXPECT_EQ(SyncScreenPresenter::row(failedWithDetail).errorText, "Network unreachable");
}

TEST(SyncScreenPresenterTest, FilterAndSearch) {
    const std::vector<ActivityItem> items{item(1, "IMG_0001.HEIC"), item(2, "clip.MOV", true),
                                          item(3, "IMG_0002.JPG", true), item(4, "Holiday.HEIC")};
    struct Case {
        const char* name;
        ActivityFilter filter;
        const char* search;
        std::vector<long long> ids;
    };
    // Search ignores case, and both conditions must hold: "img" among the failed leaves 3, since 1
    // did not fail and 2 is "clip.MOV". The ids are compared as lists, so the original order must
    // be kept.
    const Case cases[] = {
        {"all", ActivityFilter::all, "", {1, 2, 3, 4}},
        {"failed", ActivityFilter::failed, "", {2, 3}},
        {"lower-case search, upper-case name", ActivityFilter::all, "img_", {1, 3}},
        {"search and filter", ActivityFilter::failed, "img", {3}},
        {"no match", ActivityFilter::all, "zzz", {}},
    };
    for (const Case& c : cases) {
        std::vector<long long> ids;
        for (const ActivityItem& shown : SyncScreenPresenter::filtered(items, c.filter, c.search)) {
            ids.push_back(shown.id);
        }
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST(SyncScreenPresenterTest, HiddenCountOnlyForTheUnfilteredList) {
    ScreenFacts facts = syncingFacts();
    for (long long i = 0; i < 100; ++i) {
        facts.recentActivity.push_back(item(i, "IMG_" + std::to_string(i) + ".HEIC"));
    }
    // 250 were logged and 100 are held in the list, so 250 - 100 = 150 are reported as hidden.
    facts.activityLogged = 250;
    SyncScreen view = SyncScreenPresenter::present(facts);
    EXPECT_EQ(view.hiddenCount, 150);
    EXPECT_EQ(view.hiddenText, utf8("…and 150 more"));
    EXPECT_EQ(view.filteredRows.size(), 100U);

    // Failed filter with no failures: an empty list and no hidden line.
    facts.activityFilter = ActivityFilter::failed;
    view = SyncScreenPresenter::present(facts);
    EXPECT_TRUE(view.filteredRows.empty());
    EXPECT_EQ(view.hiddenCount, 0);
    EXPECT_TRUE(view.hiddenText.isEmpty());
    EXPECT_EQ(view.failedSegment, utf8("Failed · 0"));

    facts.activityFilter = ActivityFilter::all;
    // The search matches some of the rows, such as IMG_1 and IMG_10. The hidden line stays away,
    // because nobody can tell how many of the 150 entries outside the list would match.
    facts.activitySearch = "img_1";
    EXPECT_EQ(SyncScreenPresenter::present(facts).hiddenCount, 0);

    // 5 logged against 100 shown would give -95, so the result is held at 0.
    EXPECT_EQ(SyncScreenPresenter::hiddenCount(5, 100, ActivityFilter::all, ""), 0);
    EXPECT_EQ(SyncScreenPresenter::hiddenCount(12345, 100, ActivityFilter::all, ""), 12245);
}

} // namespace
} // namespace harbory
