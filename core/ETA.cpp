#include "core/ETA.h"

#include <cmath>

namespace harbory::ETA {

namespace {
// Converting a double beyond the range of long long is undefined, and an early rate estimate
// can be absurdly large. No real sync lasts anywhere near 2^53 minutes, so cap there.
constexpr double maxMinutes = 9007199254740992.0; // 2^53
} // namespace

std::string format(double secondsRemaining) {
    if (!std::isfinite(secondsRemaining) || secondsRemaining < 0) {
        return {};
    }
    const auto minutes =
        static_cast<long long>(std::fmin(std::trunc(secondsRemaining / 60.0), maxMinutes));
    if (minutes == 0) {
        return "less than a minute left";
    }
    if (minutes < 60) {
        return "about " + std::to_string(minutes) + "m left";
    }
    return "about " + std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m left";
}

} // namespace harbory::ETA
