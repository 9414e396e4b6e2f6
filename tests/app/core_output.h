#pragma once

#include <QByteArray>
#include <string>

#include "fm_table.h"

namespace tembrix::testing {

// One wavetable voice as a composer would copy it: header, 32 pairs, "}".
QByteArray Voice(const char* header);

// What the conversion core makes of input with these options: the text that
// the dialog must leave on the clipboard.
QByteArray ConvertWithCore(const SpectrumTable& table, const QByteArray& input,
                           const std::string& offsetText, bool halfFrequency);

}  // namespace tembrix::testing
