// Thins out one download's progress values so the user interface is not flooded: a value gets
// through when it has risen by at least `step` since the last one that did, and completion (1.0
// or more) always gets through. One throttle per download, never reset.
//
// No lock: drive each instance from one serialized context at a time.
#pragma once

namespace harbory {

class ProgressThrottle {
public:
    explicit ProgressThrottle(double step) : step_(step) {}

    // True when `value` should be reported; it then becomes the last value let through. A value
    // that is not a number, or one below the last, gets through only if it is 1.0 or more.
    bool shouldEmit(double value);

    double last() const noexcept { return last_; }
    double step() const noexcept { return step_; }

private:
    double last_ = -1.0;
    double step_;
};

} // namespace harbory
