// The rule that keeps a run's recent-activity list short without losing a failure: newly
// published items go to the front in the order given (newest first); the newest `limit` items
// stay, and so does every failed item older than those, so the run's failures can all be looked
// at while it runs. Pure; any thread.
#pragma once

#include "engine/ActivityItem.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace harbory::ActivityLog {

inline constexpr std::size_t limit = 100;

// `recent` and `newestFirst` are both ordered newest first.
void publish(std::vector<ActivityItem>& recent, const std::deque<ActivityItem>& newestFirst);

} // namespace harbory::ActivityLog
