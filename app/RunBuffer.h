// The private state of the controller's event loop for one run: counters and activity items
// received but not yet published, and when they were last published. Counters and the activity
// list reach the screens at most once per flushInterval; the controller owns one buffer per pass
// over a run's events. Main thread only.
#pragma once

#include "core/Timestamp.h"
#include "engine/ExportEvent.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace harbory {

struct RunBuffer {
    static constexpr Seconds flushInterval{0.15};

    long long pendingSynced = 0;
    std::int64_t pendingCopied = 0;
    long long pendingFailed = 0;
    std::int64_t pendingFailedBytes = 0;
    // Newest first.
    std::deque<ActivityItem> pendingItems;
    std::optional<Timestamp> lastFlush;

    // Takes the counters and the item (if any) of an advanced event.
    void take(const ExportEvents::Advanced& advanced);
    // True before the first flush and once flushInterval has passed since the last.
    bool isDue(Timestamp now) const;
};

} // namespace harbory
