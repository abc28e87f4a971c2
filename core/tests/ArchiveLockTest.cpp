/*
 * Checks that an archive folder has at most one writer at a time, recorded in a .harbory-lock file
 * inside it. The tests acquire a lock, ask who holds it, and let scopes and moves decide when it
 * is released. A refused writer gets an error whose text is built from the holder's details, and a
 * table checks that wording case by case.
 */
#include "core/ArchiveLock.h"

#include "core/PlatformError.h"
#include "core/tests/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// 2023-07-15 10:32:00 UTC.
constexpr std::int64_t tenThirtyTwo = 1689417120;

TEST(ArchiveLock, ASecondWriterIsRefusedWithTheFirstOnesDetailsUntilItReleases) {
    test::ScopedTimeZone zone("UTC0");
    test::TempDir archive;
    {
        ArchiveLock first = ArchiveLock::acquire(archive.path(), "harbory-cli", tenThirtyTwo);
        try {
            // Both attempts run in one process, so the lock must conflict within a process too.
            // The later start and other program name would show up as "harbory" and 10:33 if the
            // message used the caller's details.
            ArchiveLock::acquire(archive.path(), "harbory", tenThirtyTwo + 60);
            FAIL() << "a second writer got the lock";
        } catch (const ArchiveBusyError& busy) {
            EXPECT_EQ(std::string(busy.what()),
                      "Another sync is writing to this archive (harbory-cli, process " +
                          std::to_string(::getpid()) + " on this computer, since 10:32).");
        }
        const auto holder = ArchiveLock::holderOf(archive.path());
        ASSERT_TRUE(holder);
        EXPECT_EQ(*holder, (ArchiveLock::Holder{"harbory-cli", ::getpid(), ArchiveLock::hostName(),
                                                tenThirtyTwo}));
        // The refused attempt left the holder's details alone.
        EXPECT_THAT(test::readFile(archive / ".harbory-lock"), HasSubstr("program=harbory-cli"));
    }
    EXPECT_FALSE(ArchiveLock::holderOf(archive.path()));
    ArchiveLock again = ArchiveLock::acquire(archive.path(), "harbory", tenThirtyTwo);
    // The newline matters: without it the search would also match a leftover
    // "program=harbory-cli".
    EXPECT_THAT(test::readFile(archive / ".harbory-lock"), HasSubstr("program=harbory\n"));
}

TEST(ArchiveLock, AMovedLockStaysHeldUntilItsLastOwnerGoes) {
    test::TempDir archive;
    std::optional<ArchiveLock> moved;
    {
        ArchiveLock lock = ArchiveLock::acquire(archive.path(), "harbory", tenThirtyTwo);
        // The moved-from lock is destroyed at the closing brace. If it still counted as an owner,
        // its destructor would release the lock while "moved" holds it.
        moved.emplace(std::move(lock));
    }
    EXPECT_TRUE(ArchiveLock::holderOf(archive.path()));
    moved.reset();
    EXPECT_FALSE(ArchiveLock::holderOf(archive.path()));
}

TEST(ArchiveLock, NeverFollowsALinkOrCreatesAFileWhenOnlyAsked) {
    test::TempDir archive;
    EXPECT_FALSE(ArchiveLock::holderOf(archive.path()));
    EXPECT_FALSE(fs::exists(archive / ".harbory-lock")) << "asking created the lock file";

    const fs::path outside = archive / "outside.txt";
    test::writeFile(outside, "keep me");
    fs::create_symlink(outside, archive / ".harbory-lock");
    // Acquiring writes the holder's details, so following the link would overwrite outside.txt.
    EXPECT_THROW(ArchiveLock::acquire(archive.path(), "harbory", tenThirtyTwo), PlatformError);
    EXPECT_EQ(test::readFile(outside), "keep me");

    fs::remove(archive / ".harbory-lock");
    // The link has to be gone first, since mkfifo fails on an existing name. Opening a FIFO can
    // block until its other end is opened, so acquire must fail here instead of waiting.
    ASSERT_EQ(::mkfifo((archive / ".harbory-lock").c_str(), 0644), 0);
    EXPECT_THROW(ArchiveLock::acquire(archive.path(), "harbory", tenThirtyTwo), PlatformError);
    EXPECT_THROW(ArchiveLock::acquire(archive / "gone", "harbory", tenThirtyTwo), PlatformError);
}

TEST(ArchiveLock, SentenceNamesAnotherHostAndLeavesOutWhatIsUnknown) {
    // POSIX zone strings count westward, so "CET-1" is one hour ahead of UTC and 10:32 UTC reads
    // as 11:32.
    test::ScopedTimeZone zone("CET-1");
    struct Case {
        const char* name;
        ArchiveLock::Holder holder;
        const char* expected;
    };
    const Case cases[] = {
        {"this host",
         {"harbory-cli", 1234, "desk", tenThirtyTwo},
         "Another sync is writing to this archive (harbory-cli, process 1234 on this computer, "
         "since 11:32)."},
        {"another host",
         {"harbory", 77, "laptop", tenThirtyTwo},
         "Another sync is writing to this archive (harbory, process 77 on laptop, since 11:32)."},
        {"no host written",
         {"harbory-cli", 5, "", tenThirtyTwo},
         "Another sync is writing to this archive (harbory-cli, process 5 on this computer, "
         "since 11:32)."},
        {"no start time",
         {"harbory-cli", 5, "desk", 0},
         "Another sync is writing to this archive (harbory-cli, process 5 on this computer)."},
        {"details not written yet", {}, "Another sync is writing to this archive."},
    };
    for (const Case& c : cases) {
        // "desk" plays the local host: a holder with that name or none is "on this computer",
        // while "laptop" is named.
        EXPECT_EQ(ArchiveLock::busySentence(c.holder, "desk"), c.expected) << c.name;
    }
}

} // namespace
} // namespace harbory
