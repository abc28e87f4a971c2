/*
 * Tests two small JSON files used by automation: the outcome of the last unattended run and the
 * automation settings. Each is saved and loaded through a temporary file, then given damaged
 * content. The two react differently to damage: an outcome is dropped as a whole, while settings
 * fall back to their defaults key by key.
 */
#include "core/UnattendedOutcome.h"

#include "core/AutomationSettings.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

using Status = UnattendedOutcome::Status;

TEST(UnattendedOutcome, SavedOutcomesReadBack) {
    test::TempDir dir;
    const auto url = dir.path() / "last-automatic-sync.json";
    // A file that was never written reads as no outcome.
    EXPECT_EQ(UnattendedOutcomeFile::load(url), std::nullopt);
    // All outcomes go to the same path, so each save must also fully replace the one before. The
    // message with curly quotes and a dash checks that text beyond ASCII survives.
    const UnattendedOutcome outcomes[] = {
        {1'700'000'000, Status::ended, 14, 0, ""},
        {1'700'000'100, Status::ended, 3, 2, ""},
        {1'700'000'200, Status::failedToStart, 0, 0, "Can’t reach “Backup” — reconnect the disk."},
        {1'700'000'300, Status::interrupted, 7, 0, "Disk full"},
        {1'700'000'400, Status::stopped, 1, 0, "Stopped"},
    };
    for (const auto& outcome : outcomes) {
        UnattendedOutcomeFile::save(url, outcome);
        EXPECT_EQ(UnattendedOutcomeFile::load(url), outcome) << outcome.message;
    }
}

TEST(UnattendedOutcome, DamagedFilesReadAsNoOutcome) {
    // The list moves from text that is no JSON object to objects with one telling flaw: a missing
    // failure count, an unknown status, a negative time, a count given as text and a fractional
    // time.
    const char* cases[] = {
        "",
        "{",
        "[]",
        R"({"finishedAt":1,"status":"ended","newCount":1})",
        R"({"finishedAt":1,"status":"exploded","newCount":1,"failed":0})",
        R"({"finishedAt":-5,"status":"ended","newCount":1,"failed":0})",
        R"({"finishedAt":1,"status":"ended","newCount":"14","failed":0})",
        R"({"finishedAt":1.5,"status":"ended","newCount":1,"failed":0})",
    };
    for (const char* text : cases) {
        EXPECT_EQ(UnattendedOutcomeFile::decode(text), std::nullopt) << text;
    }
}

TEST(AutomationSettings, ChoicesReadBackAndDamageTurnsThemOff) {
    test::TempDir dir;
    const auto url = dir.path() / "automation.json";
    EXPECT_EQ(AutomationSettingsFile::load(url), AutomationSettings{});
    // Times are minutes after midnight: 9 * 60 + 12 is 552, or 09:12, and 1439 is 23:59, the last
    // minute allowed. Zero means midnight and must not be confused with having no time set.
    const AutomationSettings chosen[] = {
        {9 * 60 + 12, true, true},
        {std::nullopt, true, false},
        {0, false, false},
        {1439, false, true},
    };
    for (const auto& settings : chosen) {
        AutomationSettingsFile::save(url, settings);
        EXPECT_EQ(AutomationSettingsFile::load(url), settings);
    }

    struct Case {
        const char* text;
        AutomationSettings expected;
    };
    // In the second case 1440 is one past the last minute and is dropped, yet the valid switch
    // beside it is kept. Text or numbers in place of a boolean leave that switch off.
    const Case cases[] = {
        {"not json", {}},
        {R"({"dailyAtMinute":1440,"syncWhenDiskConnected":true})", {std::nullopt, true, false}},
        {R"({"dailyAtMinute":-1})", {}},
        {R"({"dailyAtMinute":"09:12"})", {}},
        {R"({"syncWhenDiskConnected":"yes","notifyOnSuccess":1})", {}},
    };
    for (const auto& c : cases) {
        test::writeFile(url, c.text);
        EXPECT_EQ(AutomationSettingsFile::load(url), c.expected) << c.text;
    }
}

} // namespace
} // namespace harbory
