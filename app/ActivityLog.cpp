/*
 * Rebuilds the recent list in one pass over the new batch and then the old list, with one count
 * running across both.
 */
#include "app/ActivityLog.h"

namespace harbory::ActivityLog {

void publish(std::vector<ActivityItem>& recent, const std::deque<ActivityItem>& newestFirst) {
    std::vector<ActivityItem> merged;
    merged.reserve(std::min(limit, newestFirst.size() + recent.size()));
    std::size_t newest = 0;
    auto keep = [&](const ActivityItem& item) {
        // With 30 new and 100 recent items, the 30 and the first 70 recent ones stay; the last 30
        // stay only if failed.
        if (newest < limit) {
            newest += 1;
            merged.push_back(item);
        } else if (item.failed) {
            merged.push_back(item);
        }
    };
    for (const ActivityItem& item : newestFirst) {
        keep(item);
    }
    for (const ActivityItem& item : recent) {
        keep(item);
    }
    recent = std::move(merged);
}

} // namespace harbory::ActivityLog
