// tembrix-make-matcher-constants: prints conversion/matcher_constants.h.
// Run once when the constants' definition changes:
//   tembrix-make-matcher-constants > conversion/matcher_constants.h
//   clang-format -i conversion/matcher_constants.h
#include <iostream>

#include "matcher_constant_maker.h"

int main() {
    using namespace tembrix::tablegen;
    std::cout << MatcherConstantsHeader(ComputeMatcherConstants());
    return std::cout.good() ? 0 : 1;
}
