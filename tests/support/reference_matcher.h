#pragma once

#include "matcher.h"

namespace tembrix::testing {

// The matcher written as plainly as its definition: every unflagged entry of
// the searched kinds, every step of its gain window, every bin with the early
// stop. Faster matchers must return exactly what this one returns.
MatchResult MatchWaveformReference(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                                   bool halfFrequency, const SpectrumTable& table);

// The gain window found by the two scans over the ladder, step by step.
GainSteps GainWindowReference(std::int64_t entrySum, std::int32_t total);

}  // namespace tembrix::testing
