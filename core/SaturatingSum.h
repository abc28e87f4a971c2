// Byte totals over a whole library: a size read from a damaged or hostile source (a catalog's
// 2^63, a wrapped file size) must not wrap a sum into a negative or small number that then says
// "fits". Sizes below zero count as zero; a sum past the largest value stays there.
#pragma once

#include <cstdint>
#include <limits>

namespace harbory {

// `total` + `size`, with a negative `size` taken as 0, held at the largest int64 on overflow.
constexpr std::int64_t saturatingSum(std::int64_t total, std::int64_t size) {
    if (size <= 0) {
        return total;
    }
    std::int64_t sum = 0;
    if (__builtin_add_overflow(total, size, &sum)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

} // namespace harbory
