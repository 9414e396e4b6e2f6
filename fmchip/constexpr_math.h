#pragma once

// Compile-time elementary functions for building the chip's ROM tables and the
// spectrum's twiddle factors. Evaluated by the compiler with IEEE double
// arithmetic only, so every machine gets the same tables whatever its maths
// library. Accurate to a few units in the last place on the ranges noted;
// the chip's ROM entries lie at least 3·10⁻⁴ from a rounding tie, so they come
// out exactly as their formulas define.
namespace tembrix::fmchip::cmath {

inline constexpr double kPi = 3.141592653589793238462643383279502884;
inline constexpr double kLn2 = 0.693147180559945309417232121458176568;

// Taylor series; for 0 ≤ x ≤ π/2.
constexpr double Sin(double x) {
    double term = x;
    double sum = x;
    for (int k = 1; k < 16; ++k) {
        term *= -x * x / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

// Taylor series; for 0 ≤ x ≤ π/2.
constexpr double Cos(double x) {
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 16; ++k) {
        term *= -x * x / ((2.0 * k - 1.0) * (2.0 * k));
        sum += term;
    }
    return sum;
}

// For x > 0: x = y·2^e with 1 ≤ y < 2, then ln y = 2·atanh((y − 1)/(y + 1)).
constexpr double Log2(double x) {
    int exponent = 0;
    while (x < 1.0) {
        x *= 2.0;
        --exponent;
    }
    while (x >= 2.0) {
        x /= 2.0;
        ++exponent;
    }
    const double z = (x - 1.0) / (x + 1.0);
    double power = z;
    double series = 0.0;
    for (int k = 0; k < 30; ++k) {
        series += power / (2.0 * k + 1.0);
        power *= z * z;
    }
    return exponent + 2.0 * series / kLn2;
}

// Taylor series of e^(x·ln 2); for 0 ≤ x ≤ 1.
constexpr double Exp2(double x) {
    const double y = x * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 25; ++k) {
        term *= y / k;
        sum += term;
    }
    return sum;
}

// Nearest integer of a non-negative value. lround is not constexpr; the one
// value it would round differently (just below one half) occurs in no table.
constexpr long long RoundNonNegative(double x) {
    return static_cast<long long>(x + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace tembrix::fmchip::cmath
