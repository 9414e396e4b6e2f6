#include "argument_parser.h"

#include <algorithm>

#include "argument_texts.h"
#include "fill_in.h"

namespace tembrix::arguments {

void PrepareApp(CLI::App& app) {
    app.set_help_flag();
    app.allow_extras();
    // On Windows CLI11 would read "/x" as an option; a path under Wine or
    // from a POSIX shell starts so.
    app.allow_windows_style_options(false);
}

CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& flag) {
    return app.add_flag(name, flag)->disable_flag_override();
}

std::string Parse(CLI::App& app, const std::vector<std::string>& given,
                  const std::vector<ValueName>& values, Language language) {
    const ArgumentTexts& texts = ArgumentTextsFor(language);
    // "--" ends the options: what follows is a file's name, whatever it looks like.
    const auto end = std::find(given.begin(), given.end(), "--");
    // "--offset=" gives an empty value, as it always has; CLI11 would take the
    // next argument instead.
    std::vector<std::string> args;
    for (auto it = given.begin(); it != end; ++it) {
        const std::string& arg = *it;
        const bool emptyValue =
            arg.ends_with('=') &&
            std::any_of(values.begin(), values.end(), [&](const ValueName& v) {
                return arg.size() == v.option.size() + 1 && arg.starts_with(v.option);
            });
        if (emptyValue) {
            args.push_back(arg.substr(0, arg.size() - 1));
            args.emplace_back();
        } else {
            args.push_back(arg);
        }
    }
    const std::size_t options = args.size();
    args.insert(args.end(), end, given.end());
    // CLI11 takes whatever follows an option that needs a value, another
    // option too ("--report --wav out" would name the page "--wav"): an
    // option there means the value is missing.
    for (std::size_t i = 0; i + 1 < options; ++i) {
        const auto named = std::find_if(values.begin(), values.end(),
                                        [&](const ValueName& v) { return v.option == args[i]; });
        if (named != values.end() && args[i + 1].starts_with("--")) {
            return FillIn(texts.needsValue,
                          {{"{option}", args[i]}, {"{value}", std::string(named->value)}});
        }
    }
    try {
        // CLI11 takes the arguments last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError& error) {
        std::string what = error.what();
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr) {
            return what;
        }
        // "--offset: 1 required TEXT missing", "half was given a disallowed
        // flag override": the option first, with or without its dashes.
        if (what.find("flag override") != std::string::npos) {
            return FillIn(texts.takesNoValue,
                          {{"{option}", "--" + what.substr(0, what.find(' '))}});
        }
        const std::string option = what.substr(0, what.find(':'));
        const auto named = std::find_if(values.begin(), values.end(),
                                        [&](const ValueName& v) { return v.option == option; });
        if (named != values.end() && what.find("missing") != std::string::npos) {
            return FillIn(texts.needsValue,
                          {{"{option}", option}, {"{value}", std::string(named->value)}});
        }
        return what;
    }
    std::vector<std::string> unknown = app.remaining();
    // CLI11 hands the arguments after "--" to the positional ones, and the
    // mark itself back as not taken.
    if (end != given.end()) {
        if (const auto mark = std::find(unknown.begin(), unknown.end(), "--");
            mark != unknown.end()) {
            unknown.erase(mark);
        }
    }
    if (!unknown.empty()) {
        return FillIn(texts.noSuchOption,
                      {{"{argument}", unknown.front().substr(0, unknown.front().find('='))}});
    }
    return "";
}

}  // namespace tembrix::arguments
