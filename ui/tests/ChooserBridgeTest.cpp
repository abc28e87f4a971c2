/*
 * Checks how ChooserBridge passes folder and save requests from DesktopPlatformServices to the
 * screen and returns the answer. A request emits a signal and leaves its callback waiting until
 * finish(), a newer request or the end of the bridge answers it. A callback must be answered once,
 * with a path or with none.
 */
#include "ui/ChooserBridge.h"

#include "ui/tests/FactsSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace harbory {
namespace {

using Answer = std::optional<std::optional<std::filesystem::path>>;

TEST(ChooserBridgeTest, AnswersTheWaitingChooserOnceWithTheChosenFolder) {
    DesktopPlatformServices services;
    ChooserBridge bridge(services);
    QSignalSpy requested(&bridge, &ChooserBridge::folderRequested);
    // The outer optional tells whether the callback has run, the inner one whether a path was
    // chosen.
    Answer answer;
    services.chooseFolder({"Choose", "Pick a folder", std::filesystem::path("/tmp")},
                          [&](std::optional<std::filesystem::path> chosen) { answer = chosen; });
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].toString(), "Choose");
    EXPECT_EQ(requested[0][2].toUrl(), QUrl::fromLocalFile("/tmp"));
    EXPECT_FALSE(answer);
    bridge.finish(QUrl::fromLocalFile("/media/disk/Backup"));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, std::filesystem::path("/media/disk/Backup"));
    answer.reset();
    // No chooser is waiting any more, so a second finish() must not reach the old callback.
    bridge.finish(QUrl::fromLocalFile("/elsewhere"));
    EXPECT_FALSE(answer);
}

TEST(ChooserBridgeTest, DismissedOrReplacedChoosersAnswerNone) {
    DesktopPlatformServices services;
    Answer first;
    Answer second;
    {
        ChooserBridge bridge(services);
        services.chooseSaveLocation({"report.csv", "text/csv"},
                                    [&](std::optional<std::filesystem::path> c) { first = c; });
        // This request replaces the waiting one, which is answered with none at once, while the
        // new one goes on waiting.
        services.chooseSaveLocation({"report.csv", "text/csv"},
                                    [&](std::optional<std::filesystem::path> c) { second = c; });
        ASSERT_TRUE(first);
        EXPECT_FALSE(*first);
        EXPECT_FALSE(second);
    }
    // The bridge is gone: the waiting chooser was dismissed, later ones answer at once.
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    Answer later;
    // With no bridge left to show a chooser, the callback must still run, or its caller would wait
    // for ever.
    services.chooseFolder({}, [&](std::optional<std::filesystem::path> c) { later = c; });
    ASSERT_TRUE(later);
    EXPECT_FALSE(*later);
}

} // namespace
} // namespace harbory
