#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language.h"
#include "opll_chip.h"

// tembrix-render: FM voices (`@vN = { … }`) or built-in instruments as the
// chip plays them, one WAV file each.
namespace tembrix::render {

inline constexpr int kExitRendered = 0;
// A definition was malformed (the others were written), the input could not
// be read, or it held no definition.
inline constexpr int kExitMalformed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotWritten = 4;

// The longest --hold or --release: ten minutes make a 57 MiB file, far inside
// the 4 GiB a WAV file can hold.
inline constexpr double kMaxSeconds = 600.0;

struct RenderOptions {
    std::string input = "-";  // a file, or "-" for standard input
    int builtin = 0;          // 1–15 (@0–@14): that built-in instrument instead of the input
    fmchip::OpllChip chip = fmchip::kDefaultChip;  // whose built-in
    std::string outDir = ".";
    int fnumber = 290;  // A4
    int block = 4;
    int volume = 0;
    int heldSamples = 0;
    int releasedSamples = 0;
    bool sustain = false;
    bool vgm = false;  // also a VGM file of each note beside its WAV file
};

// The options, or what to say and the exit status when there is nothing to
// render (--help, --version, a usage error).
struct ParsedArguments {
    RenderOptions options;
    std::optional<int> exitStatus;  // set: end with it after printing `message`
    std::string message;            // for standard output with 0, else standard error
};

// Usage errors are in language; the help is English in every language.
ParsedArguments ParseRenderArguments(const std::vector<std::string>& args,
                                     Language language = Language::kEnglish);

// round(seconds × 3,579,545 / 72): the samples of that time at the chip's rate.
int SamplesForSeconds(double seconds);

// The file name of a voice: "v15.wav" for "@v15", "v15-2.wav" for the second
// "@v15" and so on, as every folder output names its files
// (report::NumberedFileName); seen holds the names given so far.
std::string VoiceWavName(const std::string& number, std::vector<std::string>& seen);

// Built-in number (1–15) of the chip as the music language selects it:
// "@4 Clarinet".
std::string BuiltinSelection(int number, fmchip::OpllChip chip = fmchip::kDefaultChip);

// The built-in (1–15) that --builtin names: "@4" (the music language's
// @0–@14), or its name in any letter case with a blank or a hyphen between
// words ("Clarinet", "acoustic-bass"); none for anything else.
std::optional<int> FindBuiltin(std::string_view given,
                               fmchip::OpllChip chip = fmchip::kDefaultChip);

// Built-in number 1–15's file, by the music language's number and its name:
// "builtin-04-clarinet.wav".
std::string BuiltinWavName(int number, fmchip::OpllChip chip = fmchip::kDefaultChip);

// The whole command; args excludes the program name. Reads the input, writes
// the files, names each written file on standard output and each problem on
// standard error (in language), and returns the exit status.
int RunRender(const std::vector<std::string>& args, Language language = Language::kEnglish);

}  // namespace tembrix::render
