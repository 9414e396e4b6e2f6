#pragma once

#include "conversion_record.h"
#include "text_shell.h"
#include "wave_files.h"

namespace tembrix::testing {

// One run in this process on a synthetic table of its own (the one a test
// writes as fm_table1.dat), shell its host, holding the outcome: what a
// command on that table should give. Returns the run's record.
ConversionRecord RunOnSyntheticTable(TextShell& shell);
// The same run of wave files.
ConversionRecord RunOnSyntheticTable(TextShell& shell, const WaveFileSet& files);

}  // namespace tembrix::testing
