#include "interface_language.h"

#include <QCoreApplication>

#include "language_settings.h"

namespace tembrix {

InterfaceLanguage::InterfaceLanguage(Language language) : language_(Language::kJapanese) {
    // The catalogue is compiled in by qt_add_translations, under its prefix.
    if (language == Language::kEnglish &&
        translator_.load(QStringLiteral(":/i18n/tembrix_en.qm")) &&
        QCoreApplication::installTranslator(&translator_)) {
        language_ = Language::kEnglish;
    }
}

InterfaceLanguage::~InterfaceLanguage() {
    if (language_ == Language::kEnglish) {
        QCoreApplication::removeTranslator(&translator_);
    }
}

Language SystemLanguage() {
    return ChooseLanguage(ReadLanguageSettings());
}

}  // namespace tembrix
