/*
 * Collects four locale variables from the environment into one settings object; the Windows field
 * keeps its default of -1.
 */
#include <cstdlib>

#include "language_settings.h"

namespace tembrix {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up
    // A std::string cannot be built from null, so unset and empty look alike.
    return value != nullptr ? value : "";
}

}  // namespace

LanguageSettings ReadLanguageSettings() {
    LanguageSettings settings;
    settings.language = Variable("LANGUAGE");
    settings.lcAll = Variable("LC_ALL");
    settings.lcMessages = Variable("LC_MESSAGES");
    settings.lang = Variable("LANG");
    return settings;
}

}  // namespace tembrix
