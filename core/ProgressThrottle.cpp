#include "core/ProgressThrottle.h"

namespace harbory {

bool ProgressThrottle::shouldEmit(double value) {
    // Both comparisons are false for not-a-number, which is therefore never let through.
    if (value >= 1.0 || value - last_ >= step_) {
        last_ = value;
        return true;
    }
    return false;
}

} // namespace harbory
