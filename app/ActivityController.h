// The run's activity log, the part of the controller the activity views read: the run's newest
// items (and every failure of the run), how many items were logged, and how the detailed log is
// shown (whole or not, the filter, the search). The controller owns one and feeds it the run's
// items; QML reads it as the controller's `activity` and writes its view settings.
//
// Main thread only. Like the controller, every assignment emits its change signal (also with an
// equal value); the items and the count then emit progressChanged, the view settings changed.
#pragma once

#include "app/ActivityFilter.h"
#include "engine/ActivityItem.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <deque>
#include <string>
#include <vector>

namespace harbory {

class ActivityController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ itemsValue NOTIFY itemsChanged)
    Q_PROPERTY(qint64 logged READ logged NOTIFY loggedChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)
    Q_PROPERTY(QString filter READ filterName WRITE setFilterName NOTIFY filterChanged)
    Q_PROPERTY(QString search READ searchText WRITE setSearchText NOTIFY searchChanged)

public:
    using QObject::QObject;

    // A new run: no items, nothing logged, the log shown as it is first shown.
    void startRun();
    // Items of the run received since the last call, newest first.
    void publish(const std::deque<ActivityItem>& newestFirst);
    // One more item was logged (published later, with the next batch).
    void countLogged();

    // Newest first: the newest ActivityLog::limit items and every older failure.
    const std::vector<ActivityItem>& items() const { return items_; }
    QVariantList itemsValue() const;
    qint64 logged() const { return logged_; }
    bool showAll() const { return showAll_; }
    void setShowAll(bool value);
    ActivityFilter filter() const { return filter_; }
    QString filterName() const;
    void setFilter(ActivityFilter filter);
    // Unknown names are ignored.
    void setFilterName(const QString& name);
    const std::string& search() const { return search_; }
    QString searchText() const { return QString::fromStdString(search_); }
    void setSearchText(const QString& text);

signals:
    void itemsChanged();
    void loggedChanged();
    void showAllChanged();
    void filterChanged();
    void searchChanged();
    // After itemsChanged or loggedChanged.
    void progressChanged();
    // After showAllChanged, filterChanged or searchChanged.
    void changed();

private:
    std::vector<ActivityItem> items_;
    qint64 logged_ = 0;
    bool showAll_ = false;
    ActivityFilter filter_ = ActivityFilter::all;
    std::string search_;
};

} // namespace harbory
