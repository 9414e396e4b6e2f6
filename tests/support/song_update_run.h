#pragma once

#include <string_view>

#include "conversion_record.h"
#include "language.h"
#include "opll_chip.h"

namespace tembrix::testing {

// A whole-text run over song without a table: every wave the scanner finds
// becomes a voice named by its source whose fields (and, with builtin, its
// built-ins and its custom distance) follow from its samples, so that a test
// or a fuzz target knows what an update must write and can change a wave to
// change its voice.
ConversionRecord StandInWholeTextRun(std::string_view song, bool builtin,
                                     Language language = Language::kJapanese,
                                     fmchip::OpllChip chip = fmchip::kDefaultChip);

}  // namespace tembrix::testing
