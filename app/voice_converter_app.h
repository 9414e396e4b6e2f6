#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>

#include "allocation_registry.h"
#include "clipboard_exchange.h"
#include "conversion_modes.h"
#include "interface_language.h"
#include "table_location.h"

namespace tembrix {

// The application title: the executable's file name without its extension.
// It captions every message box, so a renamed program shows its new name.
QString ApplicationTitle(const QString& executablePath);

// The application icon in all its sizes, from the program's resources.
QIcon ApplicationIcon();

// The modes that the program's arguments turn on ("--whole-text", ...),
// read by the session's ModesFromArguments from Qt's list, whose first
// argument is the program itself.
ConversionModes ModesFromArguments(const QStringList& arguments);

// The program around its one dialog: the application's title and icon, the
// language of its words, the registry that owns the table's memory, and the
// clipboard. Needs a running QApplication.
class CVoiceConverterApp {
  public:
    static constexpr int kExitNoTable = 1;

    // In the user's language (SystemLanguage), or the one given.
    CVoiceConverterApp();
    explicit CVoiceConverterApp(Language language);

    // Opens the dialog once, with the table chosen, and returns
    // the exit status when it has ended: 0, or kExitNoTable when the table
    // could not be loaded. How the dialog was closed does not matter.
    int Run(const TableChoice& table, const ConversionModes& modes = {});

    AllocationRegistry& registry() { return registry_; }

    Language language() const { return language_.language(); }

  private:
    InterfaceLanguage language_;
    AllocationRegistry registry_;
    SystemClipboard clipboard_;
};

}  // namespace tembrix
