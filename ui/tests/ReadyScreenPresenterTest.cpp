/*
 * Checks how ReadyScreenPresenter::present turns one ScreenFacts value into all that the ready
 * screen shows: cards, verdict, buttons, problems and footer. Most tests start from readyFacts(),
 * a chosen and reachable destination with enough space, change a few fields and compare the
 * resulting texts. The facts are plain fields that do not update one another, so a test that
 * removes the free space must also clear the verdict and canSync where they matter. Numbers and
 * dates are expected in US English, which must be the default locale when these tests run.
 */
#include "ui/ReadyScreenPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

using test::readyFacts;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

TEST(ReadyScreenPresenterTest, WithoutADestination) {
    // A missing destination touches five facts, and they are cleared together so that the screen
    // is not given a mix such as a space verdict for no disk.
    ScreenFacts facts = readyFacts();
    facts.destinationPath.reset();
    facts.destinationName.clear();
    facts.freeBytes.reset();
    facts.spaceVerdict.reset();
    facts.canSync = false;
    const ReadyScreen view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.destinationTitle, "Not chosen");
    EXPECT_EQ(view.destinationButton, utf8("Choose…"));
    EXPECT_TRUE(view.destinationPath.isEmpty());
    // Without a destination the bar stays and asks for one in a neutral tint. A chosen destination
    // whose free space is unknown gives "none" instead, as FreeSpaceUnknown checks.
    EXPECT_EQ(view.verdictKind, "bar");
    EXPECT_EQ(view.verdict.tint, "secondary");
    EXPECT_EQ(view.verdict.text, "Choose a destination to check available space.");
    EXPECT_FALSE(view.mainButtonEnabled);
    EXPECT_FALSE(view.showExportReport);
    EXPECT_EQ(view.cards[2].value, utf8("—"));
}

TEST(ReadyScreenPresenterTest, FirstRunLibraryFiguresWhileScanning) {
    struct Case {
        const char* name;
        bool hasStats;
        bool scanning;
        long long scanTotal;
        const char* count;
        const char* size;
    };
    // A dash means there is no figure and none is on its way; an ellipsis means a scan is working
    // on it. Finished statistics win over a running scan, so the last row shows 12,345 and not the
    // scan's 2,000.
    const Case cases[] = {
        {"no statistics, no scan", false, false, 0, "—", "—"},
        {"scan without a total yet", false, true, 0, "…", "…"},
        {"scan with its total", false, true, 2000, "2,000", "1.2 GB"},
        {"statistics win", true, true, 2000, "12,345", "2.5 GB"},
    };
    for (const Case& c : cases) {
        ScreenFacts facts = readyFacts();
        if (!c.hasStats) {
            facts.stats.reset();
            // The verdict weighs the size needed against the free space, so it cannot stand once
            // the statistics are gone.
            facts.spaceVerdict.reset();
        }
        facts.isScanning = c.scanning;
        facts.scanTotal = c.scanTotal;
        // Half of the total has been scanned, yet the card must show the total: 2,000 in the third
        // row, not 1,000.
        facts.scanScanned = c.scanTotal / 2;
        // Bytes are set in every row, also where the total is still 0. There the size card must
        // keep its ellipsis, so it is the total that decides whether scan figures are shown.
        facts.scanBytes = 1'200'000'000;
        const ReadyScreen view = ReadyScreenPresenter::present(facts);
        EXPECT_EQ(view.cards[0].title, "Photos and videos") << c.name;
        EXPECT_EQ(view.cards[0].value, utf8(c.count)) << c.name;
        EXPECT_EQ(view.cards[1].value, utf8(c.size)) << c.name;
    }
}

TEST(ReadyScreenPresenterTest, ScanningShowsSpinnerThenCountsAndHidesTheStatus) {
    ScreenFacts facts = readyFacts();
    // readyFacts() already has statistics and a space verdict, so this also shows that a running
    // scan takes the place of the verdict bar.
    facts.isScanning = true;
    facts.status = StatusLine::verbatim("Something happened");
    ReadyScreen view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.verdictKind, "scanning");
    EXPECT_TRUE(view.scanIndeterminate);
    EXPECT_EQ(view.scanText, utf8("Calculating library size…"));
    EXPECT_TRUE(view.statusLine.isEmpty());

    // Once a total is known the spinner gives way to a fraction: 1,000 / 4,000 = 0.25.
    facts.scanTotal = 4000;
    facts.scanScanned = 1000;
    view = ReadyScreenPresenter::present(facts);
    EXPECT_FALSE(view.scanIndeterminate);
    EXPECT_DOUBLE_EQ(view.scanFraction, 0.25);
    EXPECT_EQ(view.scanText, utf8("Calculating library size… 1,000 / 4,000"));

    // The status was held back and not dropped: the same facts show it again as soon as the scan
    // ends.
    facts.isScanning = false;
    EXPECT_EQ(ReadyScreenPresenter::present(facts).statusLine, "Something happened");
}

TEST(ReadyScreenPresenterTest, FreeSpaceUnknown) {
    ScreenFacts facts = readyFacts();
    // The destination keeps its name here; just its free space is unknown. That blocks a sync,
    // because nothing says whether the files would fit.
    facts.freeBytes.reset();
    facts.spaceVerdict.reset();
    facts.canSync = false;
    ReadyScreen view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.cards[2].value, utf8("—"));
    EXPECT_EQ(view.verdictKind, "none");
    EXPECT_FALSE(view.mainButtonEnabled);

    // Up to date: looking for new photos needs no space verdict.
    facts.preflight = PreflightVariant::UpToDate{test::march5};
    view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.mainButtonTitle, "Check for new photos");
    // canSync is still false from above. The button is enabled all the same, because in this state
    // it starts a scan and not a sync.
    EXPECT_TRUE(view.mainButtonEnabled);
    EXPECT_EQ(view.mainButtonAction, "scan.scanLibrary");
}

TEST(ReadyScreenPresenterTest, EachPreflightCaseHasItsCardsSentenceButtonAndFooter) {
    struct Case {
        const char* name;
        PreflightVariant preflight;
        std::array<const char*, 3> titles;
        std::array<const char*, 3> values;
        const char* sentence;
        const char* tint;
        const char* button;
        const char* footer;
    };
    // The sentence groups digits and the button does not: "1,234 new photos" beside "Sync 1234
    // new". In the first-run row 500 GB free less 2.5 GB needed leaves the 497.5 GB of the
    // sentence. The incremental row without a date must still read as a whole sentence, so "the
    // last sync" stands in for the day.
    const Case cases[] = {
        {"resume",
         PreflightVariant::Resume{4000, 8345, 1'500'000'000, 0.32},
         {"Already on disk", "Left to sync", "Space needed now"},
         {"4,000", "8,345", "1.5 GB"},
         "Picking up where you left off — 4,000 already on disk, 8,345 to go. Nothing "
         "re-downloads.",
         "blue",
         "Continue sync",
         "viewReport"},
        {"incremental",
         PreflightVariant::Incremental{1234, 300'000'000, test::march5},
         {"New since last sync", "Space needed", "Free on disk"},
         {"1,234", "300 MB", "500 GB"},
         "Up to date — just 1,234 new photos and videos taken since March 5.",
         "green",
         "Sync 1234 new",
         "openArchive"},
        {"incremental without a date",
         PreflightVariant::Incremental{2, 1'000'000, std::nullopt},
         {"New since last sync", "Space needed", "Free on disk"},
         {"2", "1 MB", "500 GB"},
         "Up to date — just 2 new photos and videos taken since the last sync.",
         "green",
         "Sync 2 new",
         "openArchive"},
        {"up to date",
         PreflightVariant::UpToDate{test::march5},
         {"New since last sync", "Space needed", "Free on disk"},
         {"0", "0 MB", "500 GB"},
         "Everything is synced.",
         "green",
         "Check for new photos",
         "openArchive"},
        {"first run",
         PreflightVariant::FirstRun{},
         {"Photos and videos", "Space needed", "Free on disk"},
         {"12,345", "2.5 GB", "500 GB"},
         "Fits with room to spare — 2.5 GB needed, 497.5 GB will remain free",
         "green",
         "Sync from Pictures",
         "resumes"},
    };
    for (const Case& c : cases) {
        ScreenFacts facts = readyFacts();
        facts.preflight = c.preflight;
        const ReadyScreen view = ReadyScreenPresenter::present(facts);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(view.cards[i].title, utf8(c.titles[i])) << c.name;
            EXPECT_EQ(view.cards[i].value, utf8(c.values[i])) << c.name;
            // With 500 GB free no card may warn; the cards that do are covered by
            // NotEnoughSpaceWarnsTheNamedCardAndReplacesTheButton.
            EXPECT_FALSE(view.cards[i].warning) << c.name;
        }
        EXPECT_EQ(view.verdictKind, "bar") << c.name;
        EXPECT_EQ(view.verdict.text, utf8(c.sentence)) << c.name;
        EXPECT_EQ(view.verdict.tint, utf8(c.tint)) << c.name;
        EXPECT_EQ(view.mainButtonTitle, utf8(c.button)) << c.name;
        EXPECT_TRUE(view.mainButtonEnabled) << c.name;
        EXPECT_EQ(view.footerItem, utf8(c.footer)) << c.name;
        // The resume bar belongs to the Resume case alone, so the expected value comes from the
        // variant and needs no column in the table.
        EXPECT_EQ(view.showResumeBar, c.preflight.is<PreflightVariant::Resume>()) << c.name;
    }
}

TEST(ReadyScreenPresenterTest, SourceSubtitleAddsTheLastSyncForIncrementalAndUpToDate) {
    ScreenFacts facts = readyFacts();
    EXPECT_EQ(ReadyScreenPresenter::present(facts).sourceSubtitle, utf8("12,345 items · 2.5 GB"));
    EXPECT_EQ(ReadyScreenPresenter::present(facts).sourceTitle, "Pictures");
    // UpToDate may lack a date. The subtitle then ends after the size, with no dangling separator
    // or empty "last synced".
    facts.preflight = PreflightVariant::UpToDate{std::nullopt};
    EXPECT_EQ(ReadyScreenPresenter::present(facts).sourceSubtitle, utf8("12,345 items · 2.5 GB"));
    facts.preflight = PreflightVariant::Incremental{1, 1, test::march5};
    EXPECT_EQ(ReadyScreenPresenter::present(facts).sourceSubtitle,
              utf8("12,345 items · 2.5 GB · last synced March 5"));
    // The preflight still holds March 5, but without statistics the whole subtitle goes, not just
    // the count and the size.
    facts.stats.reset();
    EXPECT_TRUE(ReadyScreenPresenter::present(facts).sourceSubtitle.isEmpty());
}

TEST(ReadyScreenPresenterTest, NotEnoughSpaceWarnsTheNamedCardAndReplacesTheButton) {
    struct Case {
        PreflightVariant preflight;
        // Index of the one card that must warn. By the titles in the preflight table above, it is
        // "Space needed now" for Resume, "Space needed" for Incremental and "Free on disk" for
        // FirstRun.
        std::size_t warned;
    };
    const Case cases[] = {{PreflightVariant::Resume{1, 2, 3, 0.5}, 2},
                          {PreflightVariant::Incremental{5, 6, std::nullopt}, 1},
                          {PreflightVariant::FirstRun{}, 2}};
    for (const Case& c : cases) {
        ScreenFacts facts = readyFacts();
        facts.preflight = c.preflight;
        facts.freeBytes = 1'000'000'000;
        // The verdict gets the same 1 GB as freeBytes, so that cards and texts agree. 3.5 GB
        // needed less 1 GB free gives the 2.5 GB named both in the detail and in the advice to
        // free up space.
        facts.spaceVerdict = SpaceVerdict::evaluate(3'500'000'000, 1'000'000'000);
        facts.canSync = false;
        const ReadyScreen view = ReadyScreenPresenter::present(facts);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(view.cards[i].warning, i == c.warned) << i;
        }
        EXPECT_TRUE(view.notEnoughSpace);
        // This holds for the Resume row as well: a shortage of space takes precedence over the bar
        // that offers to go on.
        EXPECT_FALSE(view.showResumeBar);
        EXPECT_EQ(view.verdictKind, "none");
        EXPECT_EQ(view.notEnoughSpaceHeading, "Not enough space on Backup");
        EXPECT_EQ(view.notEnoughSpaceDetail, utf8("Needs 3.5 GB, only 1 GB free — 2.5 GB short."));
        EXPECT_EQ(view.freeUpSpaceSubtitle, "Make at least 2.5 GB free on this disk");
    }
}

TEST(ReadyScreenPresenterTest, NonEmptyFolderNeedsConfirmationWithTheNameAsIs) {
    ScreenFacts facts = readyFacts();
    // The straight quotes in the name must come through unescaped inside the curly quotes that the
    // sentence adds around it.
    facts.destinationName = "My \"old\" photos";
    facts.destinationNeedsConfirmation = true;
    facts.canSync = false;
    const ReadyScreen view = ReadyScreenPresenter::present(facts);
    EXPECT_TRUE(view.needsConfirmation);
    EXPECT_EQ(view.confirmationText,
              utf8("“My \"old\" photos” isn't empty. Harbory will add your date-organized "
                   "archive here and never deletes anything already in it."));
    EXPECT_FALSE(view.mainButtonEnabled);
}

TEST(ReadyScreenPresenterTest, PlaceholdersInsideNamesAreNotExpanded) {
    ScreenFacts facts = readyFacts();
    // QString::arg replaces the lowest-numbered marker it finds, also one that came in with an
    // earlier argument. A folder called "%1 %2" filled in by chained calls could therefore swallow
    // the next value.
    facts.destinationName = "%1 %2";
    facts.freeBytes = 1;
    // One byte free against 1,000,000 needed forces the shortage, since the heading under test
    // belongs to that state.
    facts.spaceVerdict = SpaceVerdict::evaluate(1'000'000, 1);
    EXPECT_EQ(ReadyScreenPresenter::present(facts).notEnoughSpaceHeading,
              "Not enough space on %1 %2");
}

TEST(ReadyScreenPresenterTest, DuringASyncTheDestinationCannotBeChanged) {
    ScreenFacts facts = readyFacts();
    facts.isSyncing = true;
    const ReadyScreen view = ReadyScreenPresenter::present(facts);
    // An empty title is how the presenter says that there is no button; the idle screen below
    // shows the same two fields filled.
    EXPECT_TRUE(view.destinationButton.isEmpty());
    EXPECT_TRUE(view.sourceButton.isEmpty());
    EXPECT_FALSE(view.showExportReport);
    const ReadyScreen idle = ReadyScreenPresenter::present(readyFacts());
    EXPECT_EQ(idle.destinationButton, QString::fromUtf8("Change…"));
    EXPECT_EQ(idle.sourceButton, QString::fromUtf8("Change…"));
}

// Each problem is said in its own sentence, with the system's words beside it.
TEST(ReadyScreenPresenterTest, ProblemsOfTheLibraryAndTheDestination) {
    ScreenFacts facts = readyFacts();
    // A destination that has a name but no known free space is reported as out of reach, so both
    // problems are present at once and each must fill its own field.
    facts.freeBytes.reset();
    facts.spaceVerdict.reset();
    facts.libraryProblem = LibraryProblem{LibraryProblem::Kind::missing, "/media/disk/Photos", ""};
    ReadyScreen view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.libraryProblem, "Can't find your photo folder at /media/disk/Photos.");
    EXPECT_EQ(view.destinationProblem,
              QString::fromUtf8("Can't reach Backup — reconnect the disk or choose another."));

    facts.libraryProblem = LibraryProblem{LibraryProblem::Kind::catalogUnreadable,
                                          "/home/a/lib.json", "line 2, column 1: syntax error"};
    // Any known free space shows that the disk answers: even 1,000 bytes clear the destination
    // problem, while the library problem stays.
    facts.freeBytes = 1'000;
    view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.libraryProblem, "Harbory can't read the catalog /home/a/lib.json.");
    // The parser's message goes to the detail field, so the main sentence stays readable and the
    // exact position is not lost.
    EXPECT_EQ(view.libraryProblemDetail, "line 2, column 1: syntax error");
    EXPECT_TRUE(view.destinationProblem.isEmpty());
}

TEST(ReadyScreenPresenterTest, FailuresInTheLedgerAreCountedInWords) {
    ScreenFacts facts = readyFacts();
    EXPECT_TRUE(ReadyScreenPresenter::present(facts).failuresText.isEmpty());
    // One item takes the singular; larger counts are grouped, as 1,200 below. Zero gives an empty
    // text, so nothing is drawn.
    facts.failedInLedger = 1;
    EXPECT_EQ(ReadyScreenPresenter::present(facts).failuresText, "1 item didn't copy.");
    facts.failedInLedger = 1200;
    EXPECT_EQ(ReadyScreenPresenter::present(facts).failuresText, "1,200 items didn't copy.");
    // The ledger still counts 1,200 failures; the text is merely held back while a sync runs.
    facts.isSyncing = true;
    EXPECT_TRUE(ReadyScreenPresenter::present(facts).failuresText.isEmpty());
}

// Part of the library that can't be read is counted and named before a run, and "Everything is
// synced" is not said meanwhile.
TEST(ReadyScreenPresenterTest, UnreadablePartsOfTheLibraryAreSaidAndNeverHiddenBehindASync) {
    ScreenFacts facts = readyFacts();
    facts.preflight = PreflightVariant::UpToDate{test::march5};
    ReadyScreen view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.verdict.text, "Everything is synced.");
    EXPECT_TRUE(view.unreadableText.isEmpty());
    EXPECT_TRUE(view.unreadableDetail.isEmpty());

    // The flag true marks a folder: it is counted as one, and its path gets a closing slash in the
    // detail. The preflight still says UpToDate, so it is the unreadable entry alone that changes
    // the sentence and turns the tint from green to orange.
    facts.unreadable = {{"/home/ann/Pictures/private", true, "Permission denied"}};
    view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.verdict.text, "Everything that can be read is synced.");
    EXPECT_EQ(view.verdict.tint, "orange");
    EXPECT_EQ(view.unreadableText,
              "1 folder in your library can't be read, so it can't be synced.");
    EXPECT_EQ(view.unreadableDetail, "/home/ann/Pictures/private/: Permission denied");

    // Two entries with the flag false are files, added to the folder from before: 1 folder and 2
    // files. The sentence changes from "it" to "they", and the detail keeps one line for each
    // entry in the order given.
    facts.unreadable.push_back({"/home/ann/Pictures/IMG_1.JPG", false, "Input/output error"});
    facts.unreadable.push_back({"/home/ann/Pictures/IMG_2.JPG", false, "Input/output error"});
    view = ReadyScreenPresenter::present(facts);
    EXPECT_EQ(view.unreadableText,
              "1 folder and 2 files in your library can't be read, so they can't be synced.");
    EXPECT_EQ(view.unreadableDetail, "/home/ann/Pictures/private/: Permission denied\n"
                                     "/home/ann/Pictures/IMG_1.JPG: Input/output error\n"
                                     "/home/ann/Pictures/IMG_2.JPG: Input/output error");

    // A first run says how much fits; the unreadable part is still named beside it.
    facts.preflight = PreflightVariant::FirstRun{};
    view = ReadyScreenPresenter::present(facts);
    EXPECT_TRUE(view.verdict.text.startsWith("Fits with room to spare"));
    EXPECT_FALSE(view.unreadableText.isEmpty());
    // While a scan runs the old findings are not shown as current.
    facts.isScanning = true;
    EXPECT_TRUE(ReadyScreenPresenter::present(facts).unreadableText.isEmpty());
}

} // namespace
} // namespace harbory
