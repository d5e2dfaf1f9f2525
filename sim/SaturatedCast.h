#pragma once

#include <cmath>
#include <limits>

// `value` cut to a whole number within what a long holds: a product of
// settings that runs past it, or to infinity, stays the largest long
// instead of wrapping. Not a number gives 0.
inline long saturated_long(double value)
{
    constexpr double top = 9223372036854775807.0; // 2^63, just above the largest long
    if (std::isnan(value))
        return 0;
    if (value >= top)
        return std::numeric_limits<long>::max();
    if (value <= -top)
        return std::numeric_limits<long>::min();
    return static_cast<long>(value);
}
