/*
 * Checks the texts and flags CompletionPresenter::present makes from the summary of a run, whether
 * a sync is going on, and the library's name. The cases vary the copied and failed counts, which
 * decide between success and a failed retry, and then the unreadable items, damaged originals and
 * guessed dates, which add notes of their own. Names of disks and libraries are tried with
 * placeholders in them, since they must come through unchanged.
 */
#include "ui/CompletionPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(CompletionPresenterTest, NoFailures) {
    const CompletionScreen view =
        CompletionPresenter::present({12345, 2'500'000'000, 0, "Backup"}, false, "Pictures");
    EXPECT_EQ(view.title, "Sync complete");
    EXPECT_TRUE(view.succeeded);
    EXPECT_EQ(view.subtitle, "Your photos are now in your archive, organized by date:");
    EXPECT_EQ(view.destination, "Backup");
    EXPECT_EQ(view.stats[0].value, "12,345");
    EXPECT_EQ(view.stats[0].label, "Copied");
    EXPECT_EQ(view.stats[1].value, "2.5 GB");
    EXPECT_EQ(view.stats[1].label, "On disk");
    EXPECT_EQ(view.stats[2].value, "0");
    EXPECT_EQ(view.stats[2].label, "Didn't copy");
    EXPECT_FALSE(view.stats[2].warning);
    EXPECT_FALSE(view.hasFailures);
    EXPECT_TRUE(view.warningText.isEmpty());
}

// A disk's name never becomes part of a sentence, so no name can change what one says; it is
// shown as it is, markers and all.
TEST(CompletionPresenterTest, TheDiskNameStandsApart) {
    // A full sentence, Qt's own argument markers, an ampersand and an empty name: inputs that
    // would show up if the name were inserted into a text or processed on the way.
    for (const char* name : {"nowhere. Nothing was copied", "%1 %2", "Backup & More", ""}) {
        for (const long long failed : {0LL, 3LL}) {
            // With no failures 5 items are copied, and with 3 failures none, so the names are
            // tried with the subtitle of a success and with that of a failed retry.
            const CompletionScreen view = CompletionPresenter::present(
                {failed == 0 ? 5 : 0, 1000, failed, name}, false, "Pictures");
            EXPECT_EQ(view.destination, QString::fromUtf8(name)) << name;
            // Every string contains the empty one, so the check that the name is absent makes
            // sense only for the others.
            if (*name) {
                EXPECT_FALSE(view.subtitle.contains(QString::fromUtf8(name))) << name;
            }
        }
    }
}

TEST(CompletionPresenterTest, SomeFailuresWarnAndOfferRetryUnlessSyncing) {
    const CompletionScreen view =
        CompletionPresenter::present({10, 1'000'000, 1234, "Backup"}, false, "Pictures");
    EXPECT_EQ(view.stats[2].value, "1,234");
    EXPECT_TRUE(view.stats[2].warning);
    EXPECT_TRUE(view.hasFailures);
    // Ten items were copied, so the run still counts as a success although 1,234 failed; the
    // failures show in the warning and the third figure.
    EXPECT_TRUE(view.succeeded);
    EXPECT_EQ(view.warningText,
              QString::fromUtf8("1,234 items couldn't be copied — the originals are still safe "
                                "in Pictures and nothing was lost. The list says why."));
    EXPECT_EQ(view.retryTitle, "Retry 1234 failed");
    EXPECT_TRUE(view.retryEnabled);
    // The same kind of summary with a sync going on: the failures remain, but the retry can't be
    // started.
    EXPECT_FALSE(CompletionPresenter::present({10, 1, 1, "B"}, true, "").retryEnabled);
    // A library whose name looks like a placeholder keeps its name.
    EXPECT_EQ(CompletionPresenter::present({10, 1, 1, "B"}, false, "Trip %1").warningText,
              QString::fromUtf8("1 item couldn't be copied — the original is still safe in Trip %1 "
                                "and nothing was lost. The list says why."));
}

// A retry that copied nothing and failed again is not shown as a success; counts take the
// singular and the plural.
TEST(CompletionPresenterTest, ARetryThatFailsAgainSaysSo) {
    struct Case {
        CompletionSummary summary;
        bool succeeded;
        const char* title;
    };
    // Only nothing copied together with at least one failure is a failed retry. One copied item is
    // enough for "Sync complete", and so is a run with nothing to copy and no failure. The 5,000
    // bytes on disk play no part in it.
    const Case cases[] = {
        {{0, 5'000, 1, "Backup"}, false, "1 item still couldn't be copied"},
        {{0, 5'000, 2, "Backup"}, false, "2 items still couldn't be copied"},
        {{1, 5'000, 1, "Backup"}, true, "Sync complete"},
        {{0, 5'000, 0, "Backup"}, true, "Sync complete"},
    };
    for (const Case& c : cases) {
        const CompletionScreen view = CompletionPresenter::present(c.summary, false, "Pictures");
        EXPECT_EQ(view.succeeded, c.succeeded) << c.title;
        EXPECT_EQ(view.title, QString::fromUtf8(c.title));
    }
    // The title says "still couldn't", but the warning below it keeps its usual wording, here in
    // the singular.
    EXPECT_TRUE(CompletionPresenter::present({0, 1, 1, "B"}, false, "")
                    .warningText.startsWith("1 item couldn't"));
}

// What else the run has to point out, one sentence each with singular and plural right, and
// never a claim about all the photos while part of the library could not be read.
TEST(CompletionPresenterTest, UnreadablePartsDamagedOriginalsAndGuessedDatesAreSaid) {
    // The flag after the path is true for a folder and false for a file; the notes count the two
    // separately.
    const UnreadableItem folder{"/home/ann/Pictures/private", true, "Permission denied"};
    const UnreadableItem file{"/home/ann/Pictures/IMG_1.JPG", false, "Input/output error"};
    struct Case {
        const char* label;
        CompletionSummary summary;
        const char* subtitle;
        const char* unreadable;
        QStringList notes;
    };
    // After the disk's name come the damaged originals, the items dated by file time only, and the
    // unreadable items. An unreadable item changes the subtitle to speak only of the photos that
    // could be read, and a failed retry has a wording of its own for that. With one folder and one
    // file the verb is plural, though each noun is singular.
    const Case cases[] = {
        {"nothing to point out",
         {5, 100, 0, "Backup"},
         "Your photos are now in your archive, organized by date:",
         "",
         {}},
        {"one of each",
         {5, 100, 0, "Backup", 1, 1, {file}},
         "The photos that could be read are now in your archive, organized by date:",
         "1 file in your library couldn't be read and was not synced.",
         {"1 original in your library is damaged; it was copied as it is.",
          "1 photo or video is dated by its file's time only: it carries no capture date, so its "
          "day may be wrong."}},
        {"several of each",
         {5, 100, 0, "Backup", 2, 1234, {folder, file}},
         "The photos that could be read are now in your archive, organized by date:",
         "1 folder and 1 file in your library couldn't be read and were not synced.",
         {"2 originals in your library are damaged; they were copied as they are.",
          "1,234 photos and videos are dated by their files' time only: they carry no capture "
          "date, so their day may be wrong."}},
        {"a failed retry with an unreadable folder",
         {0, 100, 1, "Backup", 0, 0, {folder}},
         "Everything else that could be read is already in your archive:",
         "1 folder in your library couldn't be read and was not synced.",
         {}},
    };
    for (const Case& c : cases) {
        const CompletionScreen view = CompletionPresenter::present(c.summary, false, "Pictures");
        EXPECT_EQ(view.subtitle, QString::fromUtf8(c.subtitle)) << c.label;
        // What couldn't be read has a field of its own, apart from the notes, which hold damaged
        // originals first and guessed dates second.
        EXPECT_EQ(view.unreadableNote, QString::fromUtf8(c.unreadable)) << c.label;
        EXPECT_EQ(view.notes, c.notes) << c.label;
    }
}

TEST(CompletionPresenterTest, TheFirstUnreadablePartsAreListedWithTheirReason) {
    CompletionSummary summary{5, 100, 0, "Backup"};
    EXPECT_TRUE(CompletionPresenter::present(summary, false, "").unreadableLines.isEmpty());
    // The folder's path is given without a slash at its end; the presenter adds one, so that
    // folders can be told from files in the list.
    summary.unreadable = {{"/p/private", true, "Permission denied"},
                          {"/p/IMG_1.JPG", false, "Input/output error"}};
    EXPECT_EQ(CompletionPresenter::present(summary, false, "").unreadableLines,
              QStringList({"/p/private/: Permission denied", "/p/IMG_1.JPG: Input/output error"}));
    // Ten more make 12 unreadable items, enough to go past the limit of the list.
    for (int i = 0; i < 10; ++i) {
        summary.unreadable.push_back({"/p/f" + std::to_string(i), false, "Permission denied"});
    }
    const QStringList lines = CompletionPresenter::present(summary, false, "").unreadableLines;
    // One line more than the limit, for the closing count. With 12 items and "7 more" at the end,
    // the first 5 are listed, which makes 6 lines.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(CompletionPresenter::unreadableListed + 1));
    EXPECT_EQ(lines.first(), "/p/private/: Permission denied");
    EXPECT_EQ(lines.last(), QString::fromUtf8("… and 7 more"));
}

} // namespace
} // namespace harbory
