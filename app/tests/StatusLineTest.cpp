/*
 * Checks how a StatusLine fills its numbered places, and holds the window's wording to the command
 * line's. For the second part the same event goes to StatusLines and to the message functions, and
 * the two results are compared. No expected sentence is written out there, so a wording changed on
 * one side alone fails, while the same change on both passes.
 */
#include "app/StatusLine.h"

#include "engine/SyncMessages.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(StatusLineTest, ValuesGoInOnceAndCountsInPlainDigits) {
    // A name that looks like a place stays as it is.
    const StatusLine line{"Saved %2 photos to %1.", {std::string("Disk %2"), 12345LL}};
    // Places go by number, not by their order in the sentence. A second pass over the filled text
    // would turn the name "Disk %2" into "Disk 12345".
    EXPECT_EQ(line.english(), "Saved 12345 photos to Disk %2.");
    // A place without a value, and a lone %, are text.
    EXPECT_EQ((StatusLine{"100% of %1 and %3", {std::string("a")}}).english(), "100% of a and %3");
    EXPECT_EQ(StatusLine::verbatim("50% done").english(), "50% done");
    EXPECT_TRUE(StatusLine::verbatim("").empty());
    EXPECT_EQ(StatusLine{}.english(), "");
}

// The window's status line says in English exactly what the command line says.
TEST(StatusLineTest, EveryRunEndSaysWhatTheCommandLineSays) {
    struct Case {
        const char* name;
        ExportEvents::Finished finished;
    };
    const auto ended = [](std::optional<InterruptReason> reason, bool cancelled,
                          std::string detail) {
        ExportEvents::Finished finished;
        finished.interruption = reason;
        finished.cancelled = cancelled;
        // Four digits, so a thousands separator on one side alone would make the sentences differ.
        finished.downloaded = 1234;
        finished.interruptionDetail = std::move(detail);
        return finished;
    };
    const Case cases[] = {
        {"completed", ended(std::nullopt, false, "")},
        {"stopped", ended(std::nullopt, true, "")},
        {"disk full", ended(InterruptReason::diskFull, false, "")},
        {"disk full while stopping", ended(InterruptReason::diskFull, true, "")},
        {"unplugged", ended(InterruptReason::destinationUnavailable, false, "")},
        {"refused, the disk", ended(InterruptReason::destinationPermissionDenied, false, "")},
        {"refused, a folder",
         ended(InterruptReason::destinationPermissionDenied, false, "/media/b/2024")},
        {"read-only", ended(InterruptReason::destinationReadOnly, false, "/media/b")},
        {"ledger", ended(InterruptReason::ledgerWriteFailed, false, "")},
        {"ledger with detail", ended(InterruptReason::ledgerWriteFailed, false, "disk I/O error")},
    };
    for (const Case& c : cases) {
        // The destination's name itself contains %1, so a side that filled places inside an
        // inserted name would give a different sentence.
        const std::optional<StatusLine> line = StatusLines::runEnded(c.finished, "Backup %1");
        const std::optional<std::string> message = finishedRunMessage(c.finished, "Backup %1");
        // Both sides may have no sentence for an ending, but they must agree on that. ASSERT
        // leaves the test on a mismatch, so *message below is read only when it holds a value.
        ASSERT_EQ(line.has_value(), message.has_value()) << c.name;
        if (line) {
            EXPECT_EQ(line->english(), *message) << c.name;
        }
    }
    for (const bool sentence : {false, true}) {
        const ExportEvents::FailedToStart failed{"The archive is busy.", sentence};
        EXPECT_EQ(StatusLines::failedToStart(failed).english(), failedToStartMessage(failed));
    }
}

} // namespace
} // namespace harbory
