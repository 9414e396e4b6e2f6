#pragma once

#include <cstdint>

namespace tembrix {

// cos and sin of the angle 2π · m / period, for waves of any width. Worked
// out with addition, subtraction, multiplication and division only, which
// IEEE 754 rounds the same on every machine, so that no maths library takes
// part in a spectrum; accurate to a few units in the last place.
struct TurnCosSin {
    double cos = 1.0;
    double sin = 0.0;
};

// period ≥ 1; m may be any whole number, negative ones too.
TurnCosSin TurnFraction(std::int64_t m, std::int64_t period);

}  // namespace tembrix
