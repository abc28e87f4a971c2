/*
 * Checks the texts and flags that ArchiveCheckPresenter derives from an archive check's state. The
 * fixture's helpers build finished states from lists of findings, and tables of cases compare the
 * presenter's output with exact English sentences. Further tests cover the rows, a check still
 * running, and the conditions under which a new one may start. The expected strings depend on the
 * English default locale that the fixture sets before each test.
 */
#include "ui/ArchiveCheckPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace harbory {
namespace {

using Phase = ArchiveCheckState::Phase;
using Kind = VerifyFindingKind;

class ArchiveCheckPresenterTest : public ::testing::Test {
protected:
    // Number formatting follows the default locale, so without this "1,234" and "1.5 MB" would
    // vary with the machine's settings.
    ArchiveCheckPresenterTest() { QLocale::setDefault(QLocale(QLocale::English)); }

    // A finished check of `checked` files with `findings`; `damagedItems` assets damaged.
    static ArchiveCheckState finished(long long checked, std::vector<VerifyFinding> findings,
                                      long long markedAssets = 0) {
        ArchiveCheckState state;
        state.phase = Phase::finished;
        state.summary.filesChecked = checked;
        // The summary is computed from the findings so that the two agree. Damaged assets are
        // collected by id, so two damaged files of one asset count as one photo, while counts
        // still records both findings. Unknown files are counted by kind but add no damaged asset.
        for (const VerifyFinding& finding : findings) {
            state.summary.counts[finding.kind] += 1;
            if (isDamage(finding.kind)) {
                state.summary.damagedAssets.insert(finding.assetId);
            }
        }
        state.findings = std::move(findings);
        state.markedAssets = markedAssets;
        return state;
    }
    // Without an asset the id stays empty and the path ends in "IMG_.JPG", which is how the tests
    // make files that belong to no known asset.
    static VerifyFinding found(Kind kind, std::string asset = {}) {
        return {kind, "2021/2021-03/2021-03-01/IMG_" + asset + ".JPG", asset, ""};
    }
};

TEST_F(ArchiveCheckPresenterTest, CountsInTheirPluralForms) {
    struct Case {
        long long count;
        const char* damage;
    };
    const Case cases[] = {{1, "1 photo in the archive is damaged."},
                          {2, "2 photos in the archive are damaged."},
                          {1234, "1,234 photos in the archive are damaged."}};
    for (const Case& c : cases) {
        EXPECT_EQ(ArchiveCheckPresenter::damageHeadline(c.count), QString::fromUtf8(c.damage));
    }
    // The total chooses the noun, not the number done: 0 of 2 takes "files" and 1 of 1 takes
    // "file". With both byte figures at 0 the text ends after the files; the last case has bytes
    // and so gains the size part.
    EXPECT_EQ(ArchiveCheckPresenter::progressText({1, 1, 0, 0}), "1 of 1 file");
    EXPECT_EQ(ArchiveCheckPresenter::progressText({0, 2, 0, 0}), "0 of 2 files");
    EXPECT_EQ(ArchiveCheckPresenter::progressText({1200, 5000, 1'500'000, 3'000'000}),
              QString::fromUtf8("1,200 of 5,000 files · 1.5 MB of 3 MB"));
}

// Each outcome's verdict and advice, and when "Sync now" is offered.
TEST_F(ArchiveCheckPresenterTest, VerdictsSayWhatToDo) {
    // name, state and canSync are the input of a case; the remaining fields are what the screen
    // must show for it.
    struct Case {
        const char* name;
        ArchiveCheckState state;
        bool canSync;
        const char* headline;
        const char* advice;
        const char* unknown;
        bool intact, damaged, offerSync;
    };
    // Has a missing file as well as the cancelled flag, to pin that stopping outranks damage: the
    // case expects neither intact nor damaged, and a headline about the 7 files read.
    ArchiveCheckState stopped = finished(7, {found(Kind::missing, "1")});
    stopped.summary.cancelled = true;
    // Damage was found but markedAssets stays 0 and a problem is set. The problem then replaces
    // the advice to sync, and no sync is offered even though canSync is true.
    ArchiveCheckState busy = finished(3, {found(Kind::changed, "1")});
    busy.problem = StatusLine::verbatim("The archive's folder can't be written.");
    // A refused check read nothing, so its summary and findings stay empty and the reason appears
    // as the advice.
    ArchiveCheckState refused;
    refused.phase = Phase::refused;
    refused.problem = StatusLine::verbatim("Another sync is writing to this archive (harbory-cli, "
                                           "process 12 on this computer, since 10:32).");
    // The cases with damage separate the conditions for offering a sync: it needs marked assets
    // and canSync together. Unknown files alone leave the verdict intact, but the headline then
    // says "Every copied file" instead of "Everything in the archive", and leftover temporary
    // files are included in the number of unknown ones.
    const Case cases[] = {
        {"intact", finished(1, {}), true, "Everything in the archive is intact (1 file checked).",
         "", "", true, false, false},
        {"intact, many", finished(2500, {}), true,
         "Everything in the archive is intact (2,500 files checked).", "", "", true, false, false},
        {"unknown only", finished(4, {found(Kind::unknown), found(Kind::unknownTemporary)}), true,
         "Every copied file is intact (4 files checked).", "",
         "2 files in the date folders are not in Harbory's records. That is not damage; Harbory "
         "leaves them alone.",
         true, false, false},
        {"three damaged, marked",
         finished(9,
                  {found(Kind::changed, "1"), found(Kind::missing, "2"),
                   found(Kind::truncated, "3"), found(Kind::unknown)},
                  3),
         true, "3 photos in the archive are damaged.", "Sync to copy them again from your library.",
         "1 file in the date folders is not in Harbory's records. That is not damage; Harbory "
         "leaves it alone.",
         false, true, true},
        {"one damaged, sync not possible now", finished(2, {found(Kind::unreadable, "1")}, 1),
         false, "1 photo in the archive is damaged.", "Sync to copy it again from your library.",
         "", false, true, false},
        {"two files of one asset",
         finished(2, {found(Kind::missing, "1"), found(Kind::notRegularFile, "1")}, 1), true,
         "1 photo in the archive is damaged.", "Sync to copy it again from your library.", "",
         false, true, true},
        {"damaged, not marked", busy, true, "1 photo in the archive is damaged.",
         "The archive's folder can't be written.", "", false, true, false},
        {"stopped", stopped, true, "The check was stopped after 7 files.",
         "Nothing was changed. Check again to read the whole archive.", "", false, false, false},
        {"refused", refused, true, "The archive wasn't checked.",
         "Another sync is writing to this archive (harbory-cli, process 12 on this computer, "
         "since 10:32).",
         "", false, false, false},
    };
    for (const Case& c : cases) {
        const ArchiveCheckScreen view = ArchiveCheckPresenter::present(c.state, c.canSync);
        // Stopped and refused checks count as results too, since the screen has a verdict to show
        // for them.
        EXPECT_TRUE(view.hasResults) << c.name;
        EXPECT_FALSE(view.running) << c.name;
        EXPECT_EQ(view.headline, QString::fromUtf8(c.headline)) << c.name;
        EXPECT_EQ(view.advice, QString::fromUtf8(c.advice)) << c.name;
        EXPECT_EQ(view.unknownText, QString::fromUtf8(c.unknown)) << c.name;
        EXPECT_EQ(view.intact, c.intact) << c.name;
        EXPECT_EQ(view.damaged, c.damaged) << c.name;
        EXPECT_EQ(view.offerSync, c.offerSync) << c.name;
        // Rows follow findings, not photos: the case with two files of one asset has two rows
        // under a headline of 1 photo.
        EXPECT_EQ(view.rows.size(), c.state.findings.size()) << c.name;
    }
}

TEST_F(ArchiveCheckPresenterTest, RowsNameTheirFindingAndKeepUnknownApartFromDamage) {
    const ArchiveCheckState state = finished(
        3, {found(Kind::changed, "1"), found(Kind::unknown), found(Kind::unknownTemporary)});
    const ArchiveCheckScreen view = ArchiveCheckPresenter::present(state, true);
    // ASSERT ends the test here on a wrong size, so the indexing below can't run past the end.
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].label, "Changed");
    EXPECT_TRUE(view.rows[0].damage);
    EXPECT_EQ(view.rows[0].path, "2021/2021-03/2021-03-01/IMG_1.JPG");
    EXPECT_EQ(view.rows[1].label, "Not in Harbory's records");
    EXPECT_FALSE(view.rows[1].damage);
    EXPECT_EQ(view.rows[2].label, "Left over from an interrupted copy");
    EXPECT_FALSE(view.rows[2].damage);
}

TEST_F(ArchiveCheckPresenterTest, ProgressWhileRunningAndWhenItMayStart) {
    ArchiveCheckState running;
    running.phase = Phase::running;
    // 3 of 4 files and 750 of 1000 bytes both amount to the 0.75 expected below.
    running.progress = {3, 4, 750, 1000};
    const ArchiveCheckScreen view = ArchiveCheckPresenter::present(running, false);
    EXPECT_TRUE(view.running);
    EXPECT_FALSE(view.hasResults);
    EXPECT_EQ(view.title, QString::fromUtf8("Checking the archive…"));
    EXPECT_DOUBLE_EQ(view.fraction, 0.75);
    EXPECT_EQ(view.headline, "");

    // Ready facts may start a check. Each refusal below then changes one thing from a fresh copy,
    // a running check, a running sync or no destination, so each is shown to be enough on its own.
    ScreenFacts facts = test::readyFacts();
    EXPECT_TRUE(ArchiveCheckPresenter::canStart(facts));
    facts.archiveCheck = running;
    EXPECT_FALSE(ArchiveCheckPresenter::canStart(facts));
    facts = test::readyFacts();
    facts.isSyncing = true;
    EXPECT_FALSE(ArchiveCheckPresenter::canStart(facts));
    facts = test::readyFacts();
    facts.destinationPath.reset();
    EXPECT_FALSE(ArchiveCheckPresenter::canStart(facts));
}

} // namespace
} // namespace harbory
