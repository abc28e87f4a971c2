/*
 * Keeps the rows of an activity list and turns each new snapshot into the smallest set of model
 * signals it can. update looks for the old first row in the new list, treats everything above it
 * as added, and checks by id that the rest is an unbroken run of old rows. Views get each row as
 * one map under a single role.
 */
#include "ui/ActivityListModel.h"

#include <QVariantMap>

namespace harbory {

namespace {

// The caller must make sure that both ranges lie within their vectors, as nothing is checked here.
bool sameIDs(const std::vector<ActivityRowView>& a, std::size_t aFrom,
             const std::vector<ActivityRowView>& b, std::size_t bFrom, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (a[aFrom + i].id != b[bFrom + i].id) {
            return false;
        }
    }
    return true;
}

QVariantMap toMap(const ActivityRowView& row) {
    return {{"id", row.id},
            {"failed", row.failed},
            {"icon", row.icon},
            {"filename", row.filename},
            {"relativePath", row.relativePath},
            {"note", row.note},
            {"detail", row.detail},
            {"time", row.time},
            {"errorText", row.errorText},
            {"trailing", row.trailing}};
}

} // namespace

void ActivityListModel::update(std::vector<ActivityRowView> rows) {
    const std::size_t oldCount = rows_.size();
    const std::size_t newCount = rows.size();
    // How many rows the update put on top: where the old first row is now.
    std::size_t added = newCount;
    if (oldCount > 0) {
        added = newCount;
        for (std::size_t i = 0; i < newCount; ++i) {
            if (rows[i].id == rows_.front().id) {
                added = i;
                break;
            }
        }
    }
    // For old rows C, B, A and new rows D, C, B, the old first row C is found at index 1, so added
    // is 1 and kept is 2.
    const std::size_t kept = newCount - added;
    // Resets when no old row is left on top, which includes an empty update. The kept > oldCount
    // test must come before sameIDs, which would otherwise read past the end of the old rows.
    if (oldCount > 0 &&
        (added == newCount || kept > oldCount || !sameIDs(rows, added, rows_, 0, kept))) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    if (kept < oldCount) {
        // Removal goes first, while row numbers still match the old list. In the example above it
        // drops row 2, and then D is inserted as row 0.
        beginRemoveRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(oldCount) - 1);
        rows_.resize(kept);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(added) - 1);
        rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(added)));
        endInsertRows();
    }
}

int ActivityListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, which stands for a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ActivityListModel::data(const QModelIndex& index, int role) const {
    if (role != rowRole || !index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    return toMap(rows_[static_cast<std::size_t>(index.row())]);
}

QHash<int, QByteArray> ActivityListModel::roleNames() const {
    return {{rowRole, "row"}};
}

} // namespace harbory
