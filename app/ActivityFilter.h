// Which items the detailed activity view lists. Pure values; the names are what QML reads and
// writes.
#pragma once

#include <optional>
#include <string_view>

namespace harbory {

enum class ActivityFilter { all, failed };

constexpr std::string_view activityFilterName(ActivityFilter filter) {
    return filter == ActivityFilter::failed ? "failed" : "all";
}

constexpr std::optional<ActivityFilter> activityFilterFromName(std::string_view name) {
    if (name == "all") {
        return ActivityFilter::all;
    }
    if (name == "failed") {
        return ActivityFilter::failed;
    }
    return std::nullopt;
}

} // namespace harbory
