#include "turn_fraction.h"

namespace tembrix {
namespace {

// π/2, correctly rounded.
constexpr double kHalfPi = 0x1.921fb54442d18p+0;

// Taylor series of cos and sin at x, |x| ≤ π/4: the terms left out lie
// below 2^-60 of the result.
TurnCosSin NearZero(double x) {
    const double x2 = x * x;
    double c = 1.0;
    double s = 1.0;
    // Horner's rule from the highest term: cos to x^22, sin to x^23.
    for (int n = 11; n >= 1; --n) {
        c = 1.0 - x2 / static_cast<double>((2 * n - 1) * (2 * n)) * c;
        s = 1.0 - x2 / static_cast<double>((2 * n) * (2 * n + 1)) * s;
    }
    return {c, x * s};
}

}  // namespace

TurnCosSin TurnFraction(std::int64_t m, std::int64_t period) {
    // In whole numbers: the quarter turn the angle lies in, and the part of
    // that quarter in units of 1 / period.
    std::int64_t r = m % period;
    if (r < 0) {
        r += period;
    }
    const std::int64_t quarter = 4 * r / period;
    const std::int64_t part = 4 * r - quarter * period;
    // The nearer end of the quarter keeps the series' argument within π/4.
    TurnCosSin cs;
    if (2 * part <= period) {
        cs = NearZero(kHalfPi * static_cast<double>(part) / static_cast<double>(period));
    } else {
        const TurnCosSin rest =
            NearZero(kHalfPi * static_cast<double>(period - part) / static_cast<double>(period));
        cs = {rest.sin, rest.cos};
    }
    switch (quarter) {
        case 1:
            return {-cs.sin, cs.cos};
        case 2:
            return {-cs.cos, -cs.sin};
        case 3:
            return {cs.sin, -cs.cos};
        default:
            return cs;
    }
}

}  // namespace tembrix
