/*
 * Checks which model signals ActivityListModel::update emits for the change from one list of rows
 * to the next. Signal spies count insertions, removals and resets, and the ids read back through
 * rowRole show the resulting order. New rows on top with old ones dropped at the end must not
 * reset the model; other changes must do so exactly once.
 */
#include "ui/ActivityListModel.h"

#include "ui/tests/FactsSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace harbory {
namespace {

std::vector<ActivityRowView> rows(std::initializer_list<long long> ids) {
    std::vector<ActivityRowView> result;
    for (long long id : ids) {
        ActivityRowView row;
        row.id = id;
        row.filename = QStringLiteral("IMG_%1.HEIC").arg(id);
        result.push_back(row);
    }
    return result;
}

std::vector<long long> ids(const ActivityListModel& model) {
    std::vector<long long> result;
    for (int i = 0; i < model.rowCount(); ++i) {
        result.push_back(model.data(model.index(i), ActivityListModel::rowRole)
                             .toMap()
                             .value("id")
                             .toLongLong());
    }
    return result;
}

TEST(ActivityListModelTest, NewestRowsOnTopAreInsertedAndOldestRemovedWithoutAReset) {
    ActivityListModel model;
    model.update(rows({3, 2, 1}));
    // The spies are attached after the first update, so filling the empty model is not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // Two new items while the list holds at most three.
    model.update(rows({5, 4, 3}));
    EXPECT_EQ(ids(model), (std::vector<long long>{5, 4, 3}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    ASSERT_EQ(removed.count(), 1);
    // Rows 1 to 2 are the places of 2 and 1 in the old list 3, 2, 1, so the removal is expected
    // before the insertion. Were the new rows inserted first, the same two would be removed at 3
    // to 4.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_EQ(reset.count(), 0);

    // Nothing new: no signal at all.
    model.update(rows({5, 4, 3}));
    // The 2 are the one insertion and the one removal counted above.
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 2);
}

TEST(ActivityListModelTest, AnyOtherChangeResets) {
    struct Case {
        const char* name;
        std::vector<ActivityRowView> next;
    };
    // None of these is new rows on top of an unbroken start of 3, 2, 1: in 4, 2 the 3 is gone from
    // between, 9 shares no row, and 2, 3, 1 holds the same ids in another order.
    const Case cases[] = {
        {"filtered to other rows", rows({4, 2})},
        {"a new run", rows({9})},
        {"emptied", rows({})},
        {"reordered", rows({2, 3, 1})},
    };
    for (const Case& c : cases) {
        ActivityListModel model;
        model.update(rows({3, 2, 1}));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.update(c.next);
        EXPECT_EQ(reset.count(), 1) << c.name;
        EXPECT_EQ(model.rowCount(), static_cast<int>(c.next.size())) << c.name;
    }
}

} // namespace
} // namespace harbory
