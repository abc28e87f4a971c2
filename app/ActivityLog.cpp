/*
 * Builds the merged list in a fresh vector, new items first and then the old ones, and stops
 * copying at the limit, so the oldest entries drop off the end.
 */
#include "app/ActivityLog.h"

namespace harbory::ActivityLog {

void publish(std::vector<ActivityItem>& recent, const std::deque<ActivityItem>& newestFirst) {
    std::vector<ActivityItem> merged;
    merged.reserve(std::min(limit, newestFirst.size() + recent.size()));
    for (const ActivityItem& item : newestFirst) {
        if (merged.size() == limit) {
            break;
        }
        merged.push_back(item);
    }
    for (const ActivityItem& item : recent) {
        if (merged.size() == limit) {
            break;
        }
        merged.push_back(item);
    }
    recent = std::move(merged);
}

} // namespace harbory::ActivityLog
