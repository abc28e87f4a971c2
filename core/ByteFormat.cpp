#include "core/ByteFormat.h"

#include <array>

namespace harbory::ByteFormat {

namespace {

struct Unit {
    const char* name;
    // Bytes per smallest shown step: 0.1 MB, 0.01 GB, 0.01 TB.
    std::int64_t bytesPerStep;
    // Steps per whole unit: 10 for one fraction digit, 100 for two.
    std::int64_t stepsPerUnit;
};

constexpr std::array<Unit, 3> units{{
    {"MB", 100'000, 10},
    {"GB", 10'000'000, 100},
    {"TB", 10'000'000'000, 100},
}};

// Rounds half up in integers: adding half a step first could overflow near INT64_MAX.
std::int64_t roundedSteps(std::int64_t bytes, std::int64_t bytesPerStep) {
    const std::int64_t steps = bytes / bytesPerStep;
    const std::int64_t rest = bytes % bytesPerStep;
    return rest * 2 >= bytesPerStep ? steps + 1 : steps;
}

std::string render(std::int64_t steps, std::int64_t stepsPerUnit, const char* unit) {
    std::string text = std::to_string(steps / stepsPerUnit);
    std::int64_t fraction = steps % stepsPerUnit;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Left-pad to the unit's digit count (5 hundredths is ".05"), then drop trailing zeros.
        const std::size_t width = stepsPerUnit == 10 ? 1 : 2;
        digits.insert(0, width - digits.size(), '0');
        while (digits.back() == '0') {
            digits.pop_back();
        }
        text += '.' + digits;
    }
    return text + ' ' + unit;
}

} // namespace

Amount amount(std::int64_t bytes) {
    if (bytes < 0) {
        bytes = 0;
    }
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        const std::int64_t steps = roundedSteps(bytes, units[i].bytesPerStep);
        if (steps < 1000 * units[i].stepsPerUnit) {
            return {steps, units[i].stepsPerUnit, units[i].name};
        }
    }
    const Unit& largest = units.back();
    return {roundedSteps(bytes, largest.bytesPerStep), largest.stepsPerUnit, largest.name};
}

std::string string(std::int64_t bytes) {
    const Amount shown = amount(bytes);
    return render(shown.steps, shown.stepsPerUnit, shown.unit);
}

} // namespace harbory::ByteFormat
