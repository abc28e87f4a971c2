#include "engine/SyncMessages.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(SyncMessages, EachWayARunEndsHasItsText) {
    using ExportEvents::Finished;
    struct Case {
        Finished finished;
        std::optional<std::string> text;
    };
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
        EXPECT_EQ(finishedRunMessage(c.finished, "Backup"), c.text);
    }
    EXPECT_EQ(failedToStartMessage("open failed: unable to open database file"),
              "Couldn't start sync: open failed: unable to open database file");
    // The other writer's sentence is shown as it is, in the app and the terminal alike.
    EXPECT_EQ(failedToStartMessage(ExportEvents::FailedToStart{"disk I/O error"}),
              "Couldn't start sync: disk I/O error");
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
    const std::string guessed = " dated by file time only: their files carry no capture date, so "
                                "their day may be wrong.";
    const Case cases[] = {
        {"nothing to say", Finished{false, std::nullopt, 5, 0, 100}, {}},
        {"one damaged",
         Finished{false, std::nullopt, 5, 0, 100, "", 0, 1},
         {"1 original in your library is damaged; it was copied as it is."}},
        {"both",
         Finished{false, std::nullopt, 5, 0, 100, "", 3, 2},
         {"2 originals in your library are damaged; they were copied as they are.", "3" + guessed}},
        {"one sidecar",
         Finished{false, std::nullopt, 5, 0, 100, "", 0, 0, 1},
         {"1 sidecar (edit settings or metadata beside a photo) couldn't be copied; the next sync "
          "tries again."}},
        {"sidecars after the others",
         Finished{false, std::nullopt, 5, 0, 100, "", 3, 0, 4},
         {"4 sidecars (edit settings or metadata beside photos) couldn't be copied; the next "
          "sync tries again.",
          "3" + guessed}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(completedRunNotes(c.finished), c.notes) << c.label;
    }
}

} // namespace
} // namespace harbory
