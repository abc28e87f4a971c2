/*
 * Keeps a run's activity items, logged count and view settings, and converts them to Qt values on
 * each read. Batches go through ActivityLog::publish, which merges them into the kept items, while
 * the count grows on its own, so it can run ahead of the items and does not fall when older ones
 * drop out.
 */
#include "app/ActivityController.h"

#include "app/ActivityLog.h"
#include "app/QmlValues.h"

namespace harbory {

void ActivityController::startRun() {
    items_.clear();
    emit itemsChanged();
    logged_ = 0;
    emit loggedChanged();
    emit progressChanged();
    // Going through the setters also tells the views about the reset; changed is therefore emitted
    // three times here.
    setShowAll(false);
    setFilter(ActivityFilter::all);
    setSearchText({});
}

void ActivityController::publish(const std::deque<ActivityItem>& newestFirst) {
    ActivityLog::publish(items_, newestFirst);
    emit itemsChanged();
    emit progressChanged();
}

void ActivityController::countLogged() {
    logged_ += 1;
    emit loggedChanged();
    emit progressChanged();
}

QVariantList ActivityController::itemsValue() const {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(items_.size()));
    for (const ActivityItem& item : items_) {
        list.append(QmlValues::toMap(item));
    }
    return list;
}

void ActivityController::setShowAll(bool value) {
    showAll_ = value;
    emit showAllChanged();
    emit changed();
}

QString ActivityController::filterName() const {
    // data() without a length is enough because the names are string literals, which end in a
    // null.
    return QString::fromLatin1(activityFilterName(filter_).data());
}

void ActivityController::setFilter(ActivityFilter filter) {
    filter_ = filter;
    emit filterChanged();
    emit changed();
}

void ActivityController::setFilterName(const QString& name) {
    if (auto filter = activityFilterFromName(name.toStdString())) {
        setFilter(*filter);
    }
}

void ActivityController::setSearchText(const QString& text) {
    search_ = text.toStdString();
    emit searchChanged();
    emit changed();
}

} // namespace harbory
