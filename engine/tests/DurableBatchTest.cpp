// Making a batch's files durable on a disk whose writes fail.
#include "engine/DurableBatch.h"

#include "core/tests/TestSupport.h"
#include "engine/tests/FailingDisk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace harbory {
namespace {


// A flush reports a write-back error once. A file written before the failure but recorded with a
// later batch may be among those lost, so a later batch must not read a quiet second flush as
// durable: every flush after a failed one fails too.
TEST(DurableBatchTest, AfterAFailedFlushEveryLaterFlushOfTheRunFails) {
    test::FailingDisk disk;
    if (!disk.ready()) {
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext2";
    }
    const int archive = ::open(disk.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(archive, 0);
    // The first batch's file, and a file of the next batch already written when the first is
    // flushed.
    test::writeFile(disk.root() / "first.jpg", std::string(1 << 20, 'a'));
    test::writeFile(disk.root() / "second.jpg", std::string(1 << 20, 'b'));
    disk.fail();

    ArchiveFlush flush(archive, disk.root());
    const auto first = flush.makeDurable();
    disk.mend();
    const auto second = flush.makeDurable();

    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->reason, InterruptReason::destinationUnavailable);
    ASSERT_TRUE(second.has_value()) << "a flush after a failed one answered durable";
    EXPECT_EQ(second->reason, first->reason);
    // The disk writes again, and a flush of its own would answer success.
    EXPECT_FALSE(makeDurable(archive, disk.root()).has_value());
    ::close(archive);
}

} // namespace
} // namespace harbory
