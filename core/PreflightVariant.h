// What the next sync will do, as the ready screen presents it: a first run, resuming an
// interrupted archive, adding new items, or nothing to do. A pure value with a pure rule; safe
// on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace harbory {

class PreflightVariant {
public:
    // Dates are seconds since 1970-01-01T00:00:00Z; counts are numbers of assets.
    struct Resume {
        std::int64_t onDisk = 0;
        std::int64_t leftToSync = 0;
        std::int64_t neededBytes = 0;
        double fractionDone = 0;
        friend bool operator==(const Resume&, const Resume&) = default;
    };
    struct Incremental {
        std::int64_t newCount = 0;
        std::int64_t neededBytes = 0;
        std::optional<double> lastSynced;
        friend bool operator==(const Incremental&, const Incremental&) = default;
    };
    struct UpToDate {
        std::optional<double> lastSynced;
        friend bool operator==(const UpToDate&, const UpToDate&) = default;
    };
    struct FirstRun {
        friend bool operator==(const FirstRun&, const FirstRun&) = default;
    };
    using Case = std::variant<Resume, Incremental, UpToDate, FirstRun>;

    // Implicit from each case, so a rule can simply return FirstRun{}.
    template <typename T>
    requires std::is_constructible_v<Case, T> PreflightVariant(T value)
        : value_(std::move(value)) {}

    // `total`: assets in the library; `remaining`: those not yet done in the ledger and
    // `neededBytes` their size; `completedTotal` and `lastSynced`: the ledger's recorded
    // completed-run total and last-sync date, absent when never written.
    //
    // Nothing of the library on disk is a first run, unless nothing remains and a completed run
    // is recorded (an emptied library). With some on disk and work remaining, a recorded
    // complete run that covered no more than what is on disk makes it new items; otherwise an
    // interrupted archive is resumed. Negative byte totals count as 0.
    static PreflightVariant decide(std::int64_t total, std::int64_t remaining,
                                   std::int64_t neededBytes,
                                   std::optional<std::int64_t> completedTotal,
                                   std::optional<double> lastSynced);

    const Case& value() const { return value_; }
    template <typename T> bool is() const { return std::holds_alternative<T>(value_); }
    template <typename T> const T* get() const { return std::get_if<T>(&value_); }

    // The bytes the next sync needs: the payload's for resume and incremental, else 0.
    std::int64_t neededBytes() const;

    friend bool operator==(const PreflightVariant&, const PreflightVariant&) = default;

private:
    Case value_;
};

} // namespace harbory
