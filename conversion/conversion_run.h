#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_matcher.h"
#include "conversion_modes.h"
#include "conversion_record.h"
#include "fm_table.h"
#include "language.h"
#include "precise_patch_source.h"
#include "voice_types.h"
#include "wave_files.h"
#include "whole_text_scanner.h"

namespace tembrix {

// Reads the file called name into bytes; "" when read, else "NAME: reason".
using FileReader = std::function<std::string(const std::string&, std::vector<std::uint8_t>&)>;

// What a conversion run needs from whoever hosts it: the dialog, the
// command-line converter, or a test.
class ConversionShell {
  public:
    virtual ~ConversionShell() = default;
    virtual bool ReadHalfFrequencyOption() = 0;
    // The modes beyond the default conversion that are on; none unless a
    // face offers them.
    virtual ConversionModes ReadModes() { return {}; }
    virtual std::string ReadOffsetText() = 0;
    // Loads the clipboard text into buffer (TextBuffer::Load clears it first)
    // and returns its length, or nothing when there is no text to be had.
    virtual std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) = 0;
    // Hands the first `size` bytes of buffer (the output with its NUL) over;
    // true when the clipboard now holds exactly that text.
    virtual bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) = 0;
    // Shows the run's outcome and returns when the user has seen it.
    virtual void ShowStatusMessage(const std::string& text) = 0;
};

// A host whose text comes from elsewhere than the clipboard (a music text
// file dropped onto the dialog); everything else is asked of host, and the
// output goes where host puts it.
class SuppliedTextShell : public ConversionShell {
  public:
    SuppliedTextShell(ConversionShell& host, std::span<const std::uint8_t> text)
        : host_(host), text_(text) {}

    bool ReadHalfFrequencyOption() override { return host_.ReadHalfFrequencyOption(); }
    ConversionModes ReadModes() override { return host_.ReadModes(); }
    std::string ReadOffsetText() override { return host_.ReadOffsetText(); }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        return buffer.Load(text_);
    }
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override {
        return host_.WriteClipboardText(buffer, size);
    }
    void ShowStatusMessage(const std::string& text) override { host_.ShowStatusMessage(text); }

  private:
    ConversionShell& host_;
    std::span<const std::uint8_t> text_;
};

// True when text (its full-width forms folded) is the word that lets
// whole-text mode choose the offset itself.
bool IsAutoOffsetText(std::string_view text);

// The number at the start of text as atol reads it (white space, sign,
// decimal digits); no digits give 0, and overlong numbers wrap to 32 bits.
std::int32_t ParseOffsetText(std::string_view text);

// The offset text with the full-width digits, signs and spaces that a
// Japanese input method types replaced by their ASCII forms; ASCII text
// comes back unchanged.
std::string FoldFullWidthNumber(std::string_view text);

// After a default-mode run that found no voice in text: the hint that the
// whole text holds voices further on (how many, the first one's line), in
// the run's language; "" after any other run or when there are none.
std::string WholeTextHint(const ConversionRecord& run, std::span<const std::uint8_t> text);

// Owns the buffers and the offset setting that outlive single runs.
class VoiceConverter {
  public:
    static constexpr std::int32_t kInitialOffset = 15;

    // precise, when given, serves the precise mode; without it that mode
    // refuses to convert.
    explicit VoiceConverter(const SpectrumTable& table, PrecisePatchSource* precise = nullptr);

    // One conversion: clipboard text in, FM voice text out, one status message.
    void RunConversion(ConversionShell& shell);
    // One conversion of waves from files: the waves become voices numbered
    // from 0 plus the offset in the order given, each named after its file;
    // the text goes where the clipboard's would, and the status message
    // names every refused file after the outcome. The shell's text is not read.
    void RunConversion(ConversionShell& shell, const WaveFileSet& files);
    // Files dropped onto a window: wave files (known by their extension) in
    // the order given, or one music text file read in place of the
    // clipboard's text, each as one run. Returns "" after a run, else why
    // there was none (text and wave files together, several texts, a text
    // that cannot be read), for the window to show as a warning.
    std::string ConvertFiles(ConversionShell& shell, const std::vector<std::string>& names,
                             const FileReader& readFile);

    // The note at which the built-in mode hears the built-ins (A4 unless
    // set); their renders are made at the first run that needs them and
    // kept until the note changes.
    void SetBuiltinPitch(const BuiltinPitch& pitch) { builtinPitch_ = pitch; }
    // The language of the status messages, the output's comments and the
    // record (Japanese unless set).
    void SetLanguage(Language language) { language_ = language; }

    std::int32_t offset() const { return offset_; }
    // What the last run converted, voice by voice.
    const ConversionRecord& lastRun() const { return lastRun_; }
    // The last run that converted: a run that failed since leaves it alone,
    // so that its report can still be shown.
    const ConversionRecord& lastConvertedRun() const { return lastConvertedRun_; }

  private:
    const SpectrumTable& table_;
    PrecisePatchSource* precise_;
    Language language_ = Language::kJapanese;
    std::unique_ptr<TextBuffer> text_;
    std::unique_ptr<VoiceList> voices_;
    std::int32_t offset_ = kInitialOffset;
    std::array<MatchResult, VoiceList::kCapacity> matches_{};
    // Filled instead of matches_ in precise mode.
    std::vector<PreciseMatch> preciseMatches_;
    ConversionRecord lastRun_;
    ConversionRecord lastConvertedRun_;
    BuiltinPitch builtinPitch_;
    std::unique_ptr<BuiltinTimbres> builtins_;
    // Filled beside the matches in built-in mode.
    std::vector<std::array<BuiltinChoice, kListedBuiltins>> builtinChoices_;
    std::vector<double> customDb_;

    // Each voice's name ("@s16", "saw.fuw") and output number, for the
    // voices in voices_.
    std::array<std::string, VoiceList::kCapacity> sources_;
    std::array<std::int32_t, VoiceList::kCapacity> outputNumbers_{};
    // The waves of voices_ not 32 steps wide, at their own width; empty for
    // the others, whose samples voices_ holds.
    std::array<std::vector<std::int8_t>, VoiceList::kCapacity> anyWidth_{};
    // Whole-text mode: the FM voices the text defines itself.
    std::vector<DefinedFmVoice> definedVoices_;

    void Run(ConversionShell& shell, const WaveFileSet* files);
    std::string ConvertClipboard(ConversionShell& shell, bool halfFrequency, bool wholeText,
                                 bool autoOffset, const PrecisePatchSet* precise);
    std::string ConvertWaves(ConversionShell& shell, const std::vector<NamedWave>& waves,
                             bool halfFrequency, bool autoOffset, const PrecisePatchSet* precise);
    std::string ChooseOffset(const std::vector<int>& voiceNumbers);
    std::string NumberTextVoices(bool wholeText);
    std::string NumberWaves(const std::vector<NamedWave>& waves);
    std::string ConvertVoices(bool halfFrequency, bool nameSources, const PrecisePatchSet* precise,
                              std::int64_t& size);
    std::string WriteOutput(ConversionShell& shell, bool halfFrequency, bool nameSources,
                            const PrecisePatchSet* precise);
    void RecordVoices(bool precise, bool wholeText);
    // Voice slot's wave at its own width.
    std::span<const std::int8_t> Steps(std::size_t slot) const;
    void MatchVoices(bool halfFrequency, const PrecisePatchSet* precise);
    // The closest built-ins of voice slot and its own patch's distance.
    void MatchBuiltins(std::size_t slot, bool precise);
};

}  // namespace tembrix
