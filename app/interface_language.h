#pragma once

#include <QTranslator>

#include "language.h"

namespace tembrix {

// The language of the dialog's words. For English, Qt's translator with the
// English catalogue compiled into the program is installed while this object
// lives; Japanese, the original, needs none. Needs a running application.
class InterfaceLanguage {
  public:
    explicit InterfaceLanguage(Language language);
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;
    ~InterfaceLanguage();

    // The language the dialog speaks: Japanese when the English catalogue
    // could not be loaded, so that no window mixes the two.
    Language language() const { return language_; }

  private:
    QTranslator translator_;
    Language language_;
};

// The user's language as gettext chooses it (LC_ALL, LC_MESSAGES, LANG,
// LANGUAGE): Japanese under a Japanese locale and under C and POSIX,
// English under any other.
Language SystemLanguage();

}  // namespace tembrix
