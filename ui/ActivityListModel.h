// The rows of an activity list as a model QML lists keep their scroll position with: an update
// that only adds rows at the top and drops rows at the bottom (how the controller's recent
// activity moves) becomes insertions and removals; any other change resets the model.
//
// Main thread only.
#pragma once

#include "ui/SyncScreenPresenter.h"

#include <QAbstractListModel>
#include <vector>

namespace harbory {

class ActivityListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        rowRole = Qt::UserRole + 1,
    };

    using QAbstractListModel::QAbstractListModel;

    void update(std::vector<ActivityRowView> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ActivityRowView> rows_;
};

} // namespace harbory
