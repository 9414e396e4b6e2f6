#include "synthetic_run.h"

#include "conversion_run.h"
#include "synthetic_table.h"

namespace tembrix::testing {

ConversionRecord RunOnSyntheticTable(TextShell& shell) {
    const PreparedTable table(MakeSyntheticRecords());
    VoiceConverter converter(table.table());
    converter.RunConversion(shell);
    return converter.lastRun();
}

ConversionRecord RunOnSyntheticTable(TextShell& shell, const WaveFileSet& files) {
    const PreparedTable table(MakeSyntheticRecords());
    VoiceConverter converter(table.table());
    converter.RunConversion(shell, files);
    return converter.lastRun();
}

}  // namespace tembrix::testing
