// tembrix-make-matcher-constants: prints matching/matcher_constants.h.
// Run once when the constants' definition changes:
//   tembrix-make-matcher-constants > matching/matcher_constants.h
//   clang-format -i matching/matcher_constants.h
#include <iostream>

#include "matcher_constant_maker.h"

int main() {
    using namespace tembrix::tablegen;
    std::cout << MatcherConstantsHeader(ComputeMatcherConstants());
    return std::cout.good() ? 0 : 1;
}
