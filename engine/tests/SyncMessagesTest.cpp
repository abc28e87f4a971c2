/*
 * Pins the exact wording that the message functions give for a run that ended, could not start or
 * left notes behind, and for library items that could not be read. Most checks are tables of
 * literal inputs and expected text walked by one loop, so a change of wording has to be made in
 * the table as well. An empty optional or an empty list stands for having nothing to say.
 */
#include "engine/SyncMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace harbory {
namespace {

// With an interrupt reason set, the reason picks the sentence whatever the first flag says: the
// destinationUnavailable row has it true and still expects the lost connection. Without a reason,
// true gives the "Stopped." sentence and false gives no text.
TEST(SyncMessages, EachWayARunEndsHasItsText) {
    using ExportEvents::Finished;
    struct Case {
        Finished finished;
        std::optional<std::string> text;
    };
    // Finished is filled by position. The third value is the count printed as downloaded, so the
    // row with 0, 3, 0 says 0 and its 3 does not show. The sixth is a detail: a path, or the
    // ledger's error text.
    const Case cases[] = {
        {Finished{false, InterruptReason::diskFull, 12, 0, 0},
         "Ran out of space on Backup. Free some up and re-run to continue — 12 downloaded so "
         "far."},
        {Finished{true, InterruptReason::destinationUnavailable, 0, 3, 0},
         "Lost the connection to Backup. Reconnect the disk and re-run to continue — 0 "
         "downloaded so far."},
        {Finished{false, InterruptReason::destinationPermissionDenied, 4, 0, 0, "/m/Backup/2019"},
         "Not allowed to write to /m/Backup/2019. Check who owns that folder and its "
         "permissions, then re-run to continue — 4 downloaded so far."},
        {Finished{false, InterruptReason::destinationReadOnly, 0, 0, 0, "/m/Backup"},
         "Can't write to /m/Backup: the disk is mounted read-only. Mount it with write access "
         "and re-run to continue — 0 downloaded so far."},
        {Finished{false, InterruptReason::ledgerWriteFailed, 7, 0, 0,
                  "attempt to write a readonly database"},
         "Couldn't record the copied files in the archive's ledger (attempt to write a readonly "
         "database). Stopped so that nothing is copied without its record; fix this and re-run "
         "to continue — 7 downloaded so far."},
        {Finished{true, std::nullopt, 1234, 0, 0},
         "Stopped. 1234 downloaded so far — re-run to resume."},
        {Finished{false, std::nullopt, 5, 2, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Rows that carry a path expect it in place of the name "Backup" passed here.
        EXPECT_EQ(finishedRunMessage(c.finished, "Backup"), c.text);
    }
    EXPECT_EQ(failedToStartMessage("open failed: unable to open database file"),
              "Couldn't start sync: open failed: unable to open database file");
    // The other writer's sentence is shown as it is, in the app and the terminal alike.
    EXPECT_EQ(failedToStartMessage(ExportEvents::FailedToStart{"disk I/O error"}),
              "Couldn't start sync: disk I/O error");
    // The second member, true here and left out above, drops the "Couldn't start sync: " prefix.
    EXPECT_EQ(failedToStartMessage(
                  ExportEvents::FailedToStart{"Another sync is writing to this archive.", true}),
              "Another sync is writing to this archive.");
}

TEST(SyncMessages, ACompletedRunPointsOutGuessedDatesAndDamagedOriginals) {
    using ExportEvents::Finished;
    struct Case {
        const char* label;
        Finished finished;
        std::vector<std::string> notes;
    };
    // Starts with a space because the count goes in front, as in "3" + guessed. It holds the
    // plural only; the row for a single date spells out its own wording.
    const std::string guessed = " dated by file time only: their files carry no capture date, so "
                                "their day may be wrong.";
    // After the empty detail come the guessed dates, the damaged originals, the unreadable items
    // and the sidecars, so 3, 2 means three guessed and two damaged. A count of zero adds no note.
    // Unreadable items are expected before damaged originals, and guessed dates after both damaged
    // originals and sidecars.
    const Case cases[] = {
        {"nothing to say", Finished{false, std::nullopt, 5, 0, 100}, {}},
        {"one damaged",
         Finished{false, std::nullopt, 5, 0, 100, "", 0, 1},
         {"1 original in your library is damaged; it was copied as it is."}},
        {"both",
         Finished{false, std::nullopt, 5, 0, 100, "", 3, 2},
         {"2 originals in your library are damaged; they were copied as they are.", "3" + guessed}},
        {"one guessed",
         Finished{false, std::nullopt, 5, 0, 100, "", 1, 0},
         {"1 dated by file time only: its files carry no capture date, so its day may be wrong."}},
        {"unreadable parts come first",
         Finished{false,
                  std::nullopt,
                  5,
                  0,
                  100,
                  "",
                  0,
                  1,
                  {{"/p/a", true, "Permission denied"}, {"/p/b.jpg", false, "Input/output error"}}},
         {"1 folder and 1 file in your library couldn't be read and were not synced.",
          "1 original in your library is damaged; it was copied as it is."}},
        {"one sidecar",
         Finished{false, std::nullopt, 5, 0, 100, "", 0, 0, {}, 1},
         {"1 sidecar (edit settings or metadata beside a photo) couldn't be copied; the next sync "
          "tries again."}},
        {"sidecars after the others",
         Finished{false, std::nullopt, 5, 0, 100, "", 3, 0, {}, 4},
         {"4 sidecars (edit settings or metadata beside photos) couldn't be copied; the next "
          "sync tries again.",
          "3" + guessed}},
    };
    for (const Case& c : cases) {
        // Comparing whole vectors also checks the order of the notes and that no extra one
        // appears.
        EXPECT_EQ(completedRunNotes(c.finished), c.notes) << c.label;
    }
}

TEST(SyncMessages, UnreadablePartsAreCountedByKindAndListedWithTheirReason) {
    const UnreadableItem folder{"/home/ann/Pictures/private", true, "Permission denied"};
    // Already ends in a slash, so its line below shows that no second one is added, while the
    // folder above gains one.
    const UnreadableItem slash{"/home/ann/Pictures/old/", true, "Permission denied"};
    const UnreadableItem file{"/home/ann/Pictures/IMG_1.JPG", false, "Input/output error"};
    struct Case {
        const char* label;
        std::vector<UnreadableItem> items;
        const char* counted;
        std::optional<std::string> after;
        std::optional<std::string> before;
    };
    // The last row passes the same file twice and expects 2 files: items are counted, not distinct
    // paths.
    const Case cases[] = {
        {"nothing", {}, "", std::nullopt, std::nullopt},
        {"one file",
         {file},
         "1 file",
         "1 file in your library couldn't be read and was not synced.",
         "1 file in your library can't be read, so it can't be synced."},
        {"one folder",
         {folder},
         "1 folder",
         "1 folder in your library couldn't be read and was not synced.",
         "1 folder in your library can't be read, so it can't be synced."},
        {"folders first, whatever the order",
         {file, folder, slash, file},
         "2 folders and 2 files",
         "2 folders and 2 files in your library couldn't be read and were not synced.",
         "2 folders and 2 files in your library can't be read, so they can't be synced."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unreadableCounted(c.items), c.counted) << c.label;
        EXPECT_EQ(unreadableAfterRun(c.items), c.after) << c.label;
        EXPECT_EQ(unreadableBeforeRun(c.items), c.before) << c.label;
    }

    EXPECT_THAT(unreadableLines({folder, slash, file}, 10),
                testing::ElementsAre("/home/ann/Pictures/private/: Permission denied",
                                     "/home/ann/Pictures/old/: Permission denied",
                                     "/home/ann/Pictures/IMG_1.JPG: Input/output error"));
    // The limit applies to items, not lines: with 3 items and a limit of 1, one is listed and a
    // closing line for the other 3 - 1 = 2 follows it.
    EXPECT_THAT(
        unreadableLines({folder, slash, file}, 1),
        testing::ElementsAre("/home/ann/Pictures/private/: Permission denied", "… and 2 more"));
    EXPECT_TRUE(unreadableLines({}, 5).empty());
}

} // namespace
} // namespace harbory
