/*
 * Checks the small decisions behind the controller with plain values, without an event loop or a
 * real library. Tables of named cases cover the bytes a sync needs, whether they fit, whether
 * syncing is allowed and how long remains. The later tests follow run updates through their buffer
 * into the capped activity list, and diagnostics entries into their JSON file. Those last tests
 * touch process-wide state: the diagnostics folder and an environment variable.
 */
#include "app/ControllerRules.h"

#include "app/ActivityLog.h"
#include "app/Diagnostics.h"
#include "app/RunBuffer.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace harbory {
namespace {

using namespace ControllerRules;

TEST(ControllerRules, NeededBytesByPreflight) {
    LibraryStats stats;
    stats.totalAssets = 10;
    stats.totalBytes = 9000;
    struct Case {
        const char* name;
        PreflightVariant preflight;
        std::optional<LibraryStats> stats;
        std::int64_t expected;
    };
    // Resume and incremental runs bring their own byte count, so the library's 9000 is ignored. A
    // first run needs the whole library, and counts as 0 while no statistics exist.
    const Case cases[] = {
        {"resume", PreflightVariant::Resume{4, 6, 600, 0.4}, stats, 600},
        {"incremental", PreflightVariant::Incremental{2, 200, std::nullopt}, stats, 200},
        {"up to date", PreflightVariant::UpToDate{}, stats, 0},
        {"first run", PreflightVariant::FirstRun{}, stats, 9000},
        {"first run without statistics", PreflightVariant::FirstRun{}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neededBytes(c.preflight, c.stats), c.expected) << c.name;
    }
}

TEST(ControllerRules, SpaceVerdictAndCanSync) {
    // Without the condition in the first argument, or without a known free space, there is no
    // verdict at all, which is different from one that says it does not fit.
    EXPECT_EQ(spaceVerdict(false, 10, 100), std::nullopt);
    EXPECT_EQ(spaceVerdict(true, 10, std::nullopt), std::nullopt);
    // 150 needed with 100 free leaves 100 - 150 = -50; the shortfall is the same gap as a positive
    // number.
    const auto tight = spaceVerdict(true, 150, 100);
    ASSERT_TRUE(tight);
    EXPECT_FALSE(tight->fits);
    EXPECT_EQ(tight->remainingBytes, -50);
    EXPECT_EQ(tight->shortfallBytes, 50);
    // An exact fit counts as fitting, even with nothing needed and nothing free.
    EXPECT_TRUE(spaceVerdict(true, 0, 0)->fits);

    // The baseline has every condition met, with 1 byte needed and 2 free. Each case below breaks
    // one condition, so a refusal can only come from that one.
    const SyncFacts good{
        .accessGranted = true, .hasDestination = true, .verdict = SpaceVerdict::evaluate(1, 2)};
    EXPECT_TRUE(canSync(good));
    struct Case {
        const char* name;
        void (*spoil)(SyncFacts&);
    };
    const Case cases[] = {
        {"no access", [](SyncFacts& f) { f.accessGranted = false; }},
        {"no destination", [](SyncFacts& f) { f.hasDestination = false; }},
        {"needs confirmation", [](SyncFacts& f) { f.destinationNeedsConfirmation = true; }},
        {"checking", [](SyncFacts& f) { f.destinationSafetyChecking = true; }},
        {"scanning", [](SyncFacts& f) { f.isScanning = true; }},
        {"syncing", [](SyncFacts& f) { f.isSyncing = true; }},
        {"checking the archive", [](SyncFacts& f) { f.isCheckingArchive = true; }},
        {"no verdict", [](SyncFacts& f) { f.verdict.reset(); }},
        {"does not fit", [](SyncFacts& f) { f.verdict = SpaceVerdict::evaluate(150, 100); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        SyncFacts facts = good;
        c.spoil(facts);
        EXPECT_FALSE(canSync(facts)) << c.name;
    }
}

TEST(ControllerRules, ScanProgressNeverGoesBackwards) {
    EXPECT_TRUE(acceptsScanProgress(true, 250, 500));
    // A repeated count is accepted; only a smaller one is rejected.
    EXPECT_TRUE(acceptsScanProgress(true, 250, 250));
    EXPECT_FALSE(acceptsScanProgress(true, 500, 250));
    // Progress arriving when no scan is running is dropped, even though the count would have
    // grown.
    EXPECT_FALSE(acceptsScanProgress(false, 0, 250));
}

TEST(ControllerRules, RemainingTimeFromTheActiveRate) {
    const Timestamp start = timestampFromSeconds(1000);
    struct Case {
        const char* name;
        EtaFacts facts;
        // Two kinds of "no estimate" are told apart: nullopt is an empty outer optional, while
        // `EtaMinutes()` is a present result holding its default value. Only the case without
        // active time expects the former.
        std::optional<EtaMinutes> expected;
    };
    // The facts are start, now, paused seconds, copied bytes, failed bytes and total bytes. Active
    // time is now minus start minus pauses, so the 70 s run with a 60 s pause has the same 10
    // bytes per second as the steady one. The 100 s that remain give 1 minute, so part minutes are
    // dropped. With 1000 bytes failed, 1100 - 100 - 1000 leaves 0.
    const Case cases[] = {
        {"no start", {std::nullopt, start, 0, 10, 0, 100}, EtaMinutes()},
        {"nothing copied", {start, start + Seconds(10), 0, 0, 0, 100}, EtaMinutes()},
        {"no total", {start, start + Seconds(10), 0, 10, 0, 0}, EtaMinutes()},
        {"no active time", {start, start + Seconds(10), 10, 10, 0, 100}, std::nullopt},
        // 100 bytes in 10 s, 1 000 left: 100 s.
        {"steady", {start, start + Seconds(10), 0, 100, 0, 1100}, EtaMinutes(1)},
        // The same with a 60 s pause that ended.
        {"after a pause", {start, start + Seconds(70), 60, 100, 0, 1100}, EtaMinutes(1)},
        // Failed bytes are no longer remaining.
        {"failed bytes", {start, start + Seconds(10), 0, 100, 1000, 1100}, EtaMinutes(0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(etaMinutes(c.facts), c.expected) << c.name;
    }
}

TEST(RunBuffer, TakesCountersAndItemsNewestFirst) {
    RunBuffer buffer;
    const Timestamp t0 = timestampFromSeconds(0);
    // A buffer that has never been flushed is due at once, so the first update need not wait.
    EXPECT_TRUE(buffer.isDue(t0));
    ActivityItem failed;
    failed.id = 1;
    failed.failed = true;
    failed.bytes = 5000;
    ActivityItem copied;
    copied.id = 2;
    // The two numbers are running totals, so the latest replaces the earlier: 300 then 400 gives
    // 400, not 700. Failures are counted from the items instead, and an update without an item
    // changes only the totals.
    buffer.take({1, 0, failed});
    buffer.take({2, 300, copied});
    buffer.take({3, 400, std::nullopt});
    EXPECT_EQ(buffer.pendingSynced, 3);
    EXPECT_EQ(buffer.pendingCopied, 400);
    EXPECT_EQ(buffer.pendingFailed, 1);
    EXPECT_EQ(buffer.pendingFailedBytes, 5000);
    ASSERT_EQ(buffer.pendingItems.size(), 2u);
    EXPECT_EQ(buffer.pendingItems.front().id, 2);

    buffer.lastFlush = t0;
    // The interval is 0.15 s and includes its end: 0.149 s is too early, 0.15 s is due.
    EXPECT_FALSE(buffer.isDue(t0 + Seconds(0.149)));
    EXPECT_TRUE(buffer.isDue(t0 + Seconds(0.15)));
}

TEST(ActivityLog, KeepsTheNewestHundred) {
    std::vector<ActivityItem> recent;
    // Three batches of 60 carry ids 1 to 180, each with its newest in front as publishing expects.
    // Keeping the newest 100 leaves 180 down to 81, so the oldest 20 of the second batch go along
    // with the whole first one.
    for (long long batch = 0; batch < 3; ++batch) {
        std::deque<ActivityItem> pending;
        for (long long i = 1; i <= 60; ++i) {
            ActivityItem item;
            item.id = batch * 60 + i;
            pending.push_front(item);
        }
        ActivityLog::publish(recent, pending);
    }
    ASSERT_EQ(recent.size(), 100u);
    EXPECT_EQ(recent.front().id, 180);
    EXPECT_EQ(recent.back().id, 81);
}

TEST(Diagnostics, WritesEveryEntryPrettyWithSortedKeys) {
    const std::filesystem::path file = Diagnostics::folder() / Diagnostics::fileName;
    // The file may already hold entries, so their number is taken first and the new ones are
    // looked up after them. Parsing without exceptions turns unreadable content into a non-array,
    // counted as 0.
    auto before = nlohmann::json::parse(test::readFile(file), nullptr, false);
    const std::size_t first = before.is_array() ? before.size() : 0;
    const Timestamp when = timestampFromSeconds(1714979289); // 2024-05-06T07:08:09Z
    Diagnostics::write("one", {{"raw", 3LL}, {"bundle", std::string("/app")}}, when);
    // The caller's own `message` and `ts` must lose to the event name and the time of writing.
    Diagnostics::write("two", {{"message", std::string("replaced")}, {"ts", 1LL}}, when);
    const std::string text = test::readFile(file);
    const auto entries = nlohmann::json::parse(text);
    ASSERT_EQ(entries.size(), first + 2);
    EXPECT_EQ(
        entries[first],
        (nlohmann::json{
            {"bundle", "/app"}, {"message", "one"}, {"raw", 3}, {"ts", "2024-05-06T07:08:09Z"}}));
    EXPECT_EQ(entries[first + 1]["message"], "two");
    EXPECT_EQ(entries[first + 1]["ts"], "2024-05-06T07:08:09Z");
    // Comparing the entire text fixes the two-space indentation and the sorted keys, and rules out
    // anything after the closing bracket.
    EXPECT_EQ(text, entries.dump(2));
    EXPECT_LT(text.rfind("\"bundle\""), text.rfind("\"raw\""));
}

TEST(Diagnostics, AnUnwritableFolderIsSilent) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    const char* previous = std::getenv("XDG_STATE_HOME");
    // The value is copied before the variable is changed, because setenv may invalidate the
    // pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_STATE_HOME", (dir / "file").c_str(), 1); // a file where the folder should be
    // Writing diagnostics must not throw when its folder cannot be created, since a failed note
    // should not stop the work it describes.
    EXPECT_NO_THROW(Diagnostics::write("quiet", {}));
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

} // namespace
} // namespace harbory
