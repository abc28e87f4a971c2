// The activity sub-controller on its own: what a run's start clears, which of its signals follow
// the items and which the view settings, and names it does not know.
#include "app/ActivityController.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace harbory {
namespace {

ActivityItem entry(long long id, bool failed) {
    ActivityItem item;
    item.id = id;
    item.failed = failed;
    item.relativePath = "2021/2021-03/item-" + std::to_string(id) + ".jpg";
    return item;
}

TEST(ActivityControllerTest, ItemsAnnounceProgressAndViewSettingsAnnounceChanges) {
    ActivityController activity;
    QSignalSpy progress(&activity, &ActivityController::progressChanged);
    QSignalSpy changed(&activity, &ActivityController::changed);

    activity.countLogged();
    activity.publish({entry(2, true), entry(1, false)});
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(activity.logged(), 1);
    ASSERT_EQ(activity.itemsValue().size(), 2);
    EXPECT_EQ(activity.itemsValue()[0].toMap().value("id").toLongLong(), 2);

    activity.setFilterName("failed");
    activity.setSearchText("item-2");
    activity.setShowAll(true);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(activity.filter(), ActivityFilter::failed);

    // A name it does not know changes nothing and announces nothing.
    activity.setFilterName("everything");
    EXPECT_EQ(activity.filter(), ActivityFilter::failed);
    EXPECT_EQ(changed.count(), 3);

    // A new run starts with an empty log shown the way it is first shown.
    activity.startRun();
    EXPECT_TRUE(activity.items().empty());
    EXPECT_EQ(activity.logged(), 0);
    EXPECT_FALSE(activity.showAll());
    EXPECT_EQ(activity.filter(), ActivityFilter::all);
    EXPECT_EQ(activity.search(), "");
}

// Past the newest hundred, only failures stay.
TEST(ActivityControllerTest, OlderItemsGoButTheirFailuresStay) {
    ActivityController activity;
    std::deque<ActivityItem> batch;
    for (long long id = 1; id <= 150; ++id) {
        batch.push_front(entry(id, id == 7 || id == 120));
    }
    activity.publish(batch);
    ASSERT_EQ(activity.items().size(), 101u);
    EXPECT_EQ(activity.items().front().id, 150);
    EXPECT_EQ(activity.items()[99].id, 51);
    EXPECT_EQ(activity.items().back().id, 7);
    EXPECT_TRUE(activity.items().back().failed);
}

} // namespace
} // namespace harbory
