/*
 * Sets up two SingleInstance objects on one temporary folder and checks that the first claim wins,
 * the second is refused, and the refused one makes the first emit activationRequested. Both live
 * in this process, so the spy's wait has to run the event loop for the signal to arrive.
 */
#include "ui/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(SingleInstance, ALaterLaunchBringsTheFirstToTheFrontAndQuits) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activated.wait(5000));
    EXPECT_EQ(activated.count(), 1);
}

TEST(SingleInstance, TheFirstLaunchOverALeftoverSocketFileStillListens) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // An ordinary file under the socket's name has no listener behind it; claim has to succeed
        // in spite of it.
        QFile stale(folder.path() + QStringLiteral("/harbory.socket"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activated.wait(5000));
}

} // namespace
} // namespace harbory
