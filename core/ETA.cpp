#include "core/ETA.h"

#include <cmath>

namespace harbory::ETA {

namespace {
// Converting a double beyond the range of long long is undefined, and an early rate estimate
// can be absurdly large. No real sync lasts anywhere near 2^53 minutes, so cap there.
constexpr double maxMinutes = 9007199254740992.0; // 2^53
} // namespace

std::optional<long long> wholeMinutes(double secondsRemaining) {
    if (!std::isfinite(secondsRemaining) || secondsRemaining < 0) {
        return std::nullopt;
    }
    return static_cast<long long>(std::fmin(std::trunc(secondsRemaining / 60.0), maxMinutes));
}

std::string formatMinutes(long long minutes) {
    if (minutes <= 0) {
        return "less than a minute left";
    }
    if (minutes < 60) {
        return "about " + std::to_string(minutes) + "m left";
    }
    return "about " + std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m left";
}

std::string format(double secondsRemaining) {
    const std::optional<long long> minutes = wholeMinutes(secondsRemaining);
    return minutes ? formatMinutes(*minutes) : std::string();
}

} // namespace harbory::ETA
