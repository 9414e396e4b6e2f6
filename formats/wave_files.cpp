/*
 * Turns the bytes of tracker wave files into signed 8-bit samples, or into a message saying why a
 * file was refused. The extension alone picks the format, and that format's reader then walks the
 * bytes front to back through a ByteReader and checks each field before relying on it. The Furnace
 * and DefleMask readers share one scaling loop, while the TriloTracker reader copies samples that
 * are signed already. Results and refusals are made through a FileOutcome, which puts the file's
 * name in both. A set of files is read in order, and a refused one does not stop the rest.
 */
#include "wave_files.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "format_texts.h"

namespace tembrix {
namespace {

constexpr int kWidth = SccVoice::kSampleCount;
// Furnace's SCC waves run 0…255: the sample is the value less 128.
constexpr std::int64_t kFullHeightMax = 255;

// .fuw: "-Furnace waveta-", version u16, reserved u16, "WAVE", block size
// u32, name (NUL-terminated), width i32, min i32, max i32, width × i32; all
// little-endian. The fields are read in order, so the block size is not
// needed; min is always 0.
constexpr std::string_view kFurnaceMagic = "-Furnace waveta-";
constexpr std::string_view kFurnaceBlockId = "WAVE";

// .dmw: width u32, then either 0xFF, version u8, max u8, width × i32, or
// (when the file is exactly width + 5 bytes) max u8, width × u8.
// Both hold waves of kNarrowestWave … kWidestWave steps.
constexpr std::uint8_t kDefleMaskWideMark = 0xFF;
// Four bytes of width and one of max; the rest of a narrow file is one byte per step.
constexpr std::size_t kDefleMaskNarrowExtra = 5;

// .WA and .WS: "WA" or "WS" and a NUL, then signed samples.
constexpr std::size_t kTriloHeaderSize = 3;
constexpr int kTriloSetWaves = 32;

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char past 0x7F may have.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The last part of a path, with either separator.
std::string_view FileNamePart(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Reads little-endian fields front to back; a read past the end fails and
// leaves every later read failing too.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
        // pos_ never passes the size, so the subtraction cannot wrap, and a large n cannot
        // overflow as it could in pos_ + n. On failure out is left as it was.
        if (!ok_ || bytes_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        out = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool U8(std::uint32_t& value) { return Unsigned(1, value); }
    bool U16(std::uint32_t& value) { return Unsigned(2, value); }
    bool U32(std::uint32_t& value) { return Unsigned(4, value); }
    bool I32(std::int64_t& value) {
        std::uint32_t raw = 0;
        if (!Unsigned(4, raw)) {
            return false;
        }
        // Two's complement by hand: 0xFFFFFFFF less 0x100000000 is −1.
        value = raw >= 0x80000000u ? static_cast<std::int64_t>(raw) - 0x100000000LL
                                   : static_cast<std::int64_t>(raw);
        return true;
    }
    // Up to and past the next NUL.
    bool SkipText() {
        const auto rest = bytes_.subspan(std::min(pos_, bytes_.size()));
        const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        // A name without its NUL counts as a file that ends early. Otherwise pos_ lands at most on
        // the end, which keeps the bound that Bytes relies on.
        if (!ok_ || nul == rest.end()) {
            ok_ = false;
            return false;
        }
        pos_ += static_cast<std::size_t>(nul - rest.begin()) + 1;
        return true;
    }

  private:
    bool Unsigned(std::size_t n, std::uint32_t& value) {
        std::span<const std::uint8_t> b;
        if (!Bytes(n, b)) {
            return false;
        }
        value = 0;
        // Starts from the last byte, the highest one: 40 01 00 00 gives 0x140, or 320.
        for (std::size_t i = n; i-- > 0;) {
            value = value << 8 | b[i];
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Builds one file's outcome; every refusal starts with the file's name.
class FileOutcome {
  public:
    // Keeps a view and a reference, not copies, so the name and the texts must outlive this
    // object.
    FileOutcome(std::string_view name, const FormatTexts& texts)
        : name_(FileNamePart(name)), texts_(texts) {}

    WaveFileContents Refuse(std::string_view why) const {
        WaveFileContents c;
        c.refusal = std::string(name_) + ": " + std::string(why);
        return c;
    }
    WaveFileContents Short(std::size_t size) const {
        return Refuse(FillIn(texts_.fileEndsEarly, {{"{size}", std::to_string(size)}}));
    }
    WaveFileContents WrongWidth(std::int64_t width) const {
        return Refuse(FillIn(texts_.wrongWidth, {{"{width}", std::to_string(width)},
                                                 {"{min}", std::to_string(kNarrowestWave)},
                                                 {"{max}", std::to_string(kWidestWave)}}));
    }
    WaveFileContents WrongMax(std::int64_t max) const {
        return Refuse(FillIn(texts_.wrongMax, {{"{max}", std::to_string(max)}}));
    }
    // step counts from 0 in the code and from 1 in the message.
    WaveFileContents OutOfRange(int step, std::int64_t value, std::int64_t max) const {
        return Refuse(FillIn(texts_.valueOutOfRange, {{"{step}", std::to_string(step + 1)},
                                                      {"{value}", std::to_string(value)},
                                                      {"{max}", std::to_string(max)}}));
    }
    // A 32-step wave fills the fixed samples, as the text's waves do; any
    // other keeps its own width.
    WaveFileContents OneWave(std::vector<std::int8_t> samples) const {
        WaveFileContents c;
        NamedWave& wave = c.waves.emplace_back();
        // Takes the size for the suffix here, before the samples may be moved away below.
        wave.source = std::string(name_) + WidthSuffix(static_cast<int>(samples.size()));
        if (samples.size() == wave.samples.size()) {
            std::copy(samples.begin(), samples.end(), wave.samples.begin());
        } else {
            wave.anyWidth = std::move(samples);
        }
        return c;
    }
    std::string_view name() const { return name_; }
    const FormatTexts& texts() const { return texts_; }

  private:
    std::string_view name_;
    const FormatTexts& texts_;
};

// Takes 64 bits so that a negative i32 and a large u32 both arrive unchanged. Callers check this
// before they narrow the width to int and allocate by it.
bool IsReadWidth(std::int64_t width) {
    return width >= kNarrowestWave && width <= kWidestWave;
}

// width values on a 0…max scale, read by readValue, as samples.
template <typename ReadValue>
WaveFileContents ScaledWave(const FileOutcome& outcome, std::size_t size, int width,
                            std::int64_t max, ReadValue readValue) {
    // Also keeps ScaleWaveValue from dividing by zero.
    if (max < 1) {
        return outcome.WrongMax(max);
    }
    std::vector<std::int8_t> samples(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        std::int64_t value = 0;
        // readValue goes on from where the caller's reader stands, so the header must have been
        // read completely before this loop.
        if (!readValue(value)) {
            return outcome.Short(size);
        }
        // ScaleWaveValue needs a value in 0…max; beyond it the result would no longer fit a signed
        // byte. One bad step refuses the whole wave.
        if (value < 0 || value > max) {
            return outcome.OutOfRange(i, value, max);
        }
        samples[static_cast<std::size_t>(i)] = ScaleWaveValue(value, max);
    }
    return outcome.OneWave(std::move(samples));
}

// Each group of fields is read before it is judged, so a file cut inside a group is reported as
// short and not as wrong. With an empty name and 32 steps the fields and values take 41 + 128 =
// 169 bytes; bytes after the last step are not looked at.
WaveFileContents ReadFurnace(const FileOutcome& outcome, std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::span<const std::uint8_t> magic;
    std::span<const std::uint8_t> blockId;
    std::uint32_t version = 0;
    std::uint32_t reserved = 0;
    std::uint32_t blockSize = 0;
    std::int64_t width = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    if (!in.Bytes(kFurnaceMagic.size(), magic)) {
        return outcome.Short(bytes.size());
    }
    if (!std::equal(magic.begin(), magic.end(), kFurnaceMagic.begin())) {
        return outcome.Refuse(outcome.texts().notFurnaceStart);
    }
    if (!in.U16(version) || !in.U16(reserved) || !in.Bytes(kFurnaceBlockId.size(), blockId)) {
        return outcome.Short(bytes.size());
    }
    if (!std::equal(blockId.begin(), blockId.end(), kFurnaceBlockId.begin())) {
        return outcome.Refuse(outcome.texts().notFurnaceWave);
    }
    // The reads run left to right and stop at the first failure, so their order here is the file's
    // layout. blockSize and min are read only to get past them.
    if (!in.U32(blockSize) || !in.SkipText() || !in.I32(width) || !in.I32(min) || !in.I32(max)) {
        return outcome.Short(bytes.size());
    }
    if (!IsReadWidth(width)) {
        return outcome.WrongWidth(width);
    }
    return ScaledWave(outcome, bytes.size(), static_cast<int>(width), max,
                      [&](std::int64_t& v) { return in.I32(v); });
}

WaveFileContents ReadDefleMask(const FileOutcome& outcome, std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::uint32_t width = 0;
    if (!in.U32(width)) {
        return outcome.Short(bytes.size());
    }
    if (!IsReadWidth(width)) {
        return outcome.WrongWidth(width);
    }
    const int steps = static_cast<int>(width);
    std::uint32_t max = 0;
    // The size must be tested before the mark: in a narrow file this next byte is max, and a max
    // of 255 looks just like the mark. For 32 steps a narrow file has 37 bytes and a wide one 7 +
    // 4 × 32 = 135, so complete files of the two kinds never share a size.
    if (bytes.size() == width + kDefleMaskNarrowExtra) {
        // Cannot fail: the size just matched leaves width + 1 bytes after the width field.
        in.U8(max);
        return ScaledWave(outcome, bytes.size(), steps, max, [&](std::int64_t& v) {
            std::uint32_t byte = 0;
            const bool ok = in.U8(byte);
            v = byte;
            return ok;
        });
    }
    std::uint32_t mark = 0;
    std::uint32_t version = 0;
    if (!in.U8(mark)) {
        return outcome.Short(bytes.size());
    }
    if (mark != kDefleMaskWideMark) {
        return outcome.Refuse(outcome.texts().notDefleMask);
    }
    if (!in.U8(version) || !in.U8(max)) {
        return outcome.Short(bytes.size());
    }
    // The wide form stores signed 32-bit steps though its max is one byte, so negative or too
    // large steps are possible and are refused by the range check.
    return ScaledWave(outcome, bytes.size(), steps, max,
                      [&](std::int64_t& v) { return in.I32(v); });
}

// Needs 3 + 32 × waves bytes: 35 for a single wave, 1027 for a set. A set that ends early is
// refused whole, and the waves already read from it are dropped.
WaveFileContents ReadTrilo(const FileOutcome& outcome, std::span<const std::uint8_t> bytes,
                           char kindLetter, int waves) {
    ByteReader in(bytes);
    std::span<const std::uint8_t> header;
    if (!in.Bytes(kTriloHeaderSize, header)) {
        return outcome.Short(bytes.size());
    }
    // The letter must match the extension too: a wave set renamed to .wa is refused here.
    if (header[0] != 'W' || static_cast<char>(header[1]) != kindLetter || header[2] != 0) {
        return outcome.Refuse(
            FillIn(outcome.texts().notTrilo, {{"{letter}", std::string(1, kindLetter)}}));
    }
    WaveFileContents contents;
    for (int w = 0; w < waves; ++w) {
        std::span<const std::uint8_t> steps;
        if (!in.Bytes(kWidth, steps)) {
            return outcome.Short(bytes.size());
        }
        NamedWave& wave = contents.waves.emplace_back();
        wave.source = std::string(outcome.name());
        if (waves > 1) {
            // Places count from 0, so a set runs from #0 to #31.
            wave.source += " #" + std::to_string(w);
        }
        // The bytes are signed samples as they stand and are not scaled: 0x80 becomes −128 and
        // 0x7F becomes 127.
        std::transform(steps.begin(), steps.end(), wave.samples.begin(),
                       [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
    }
    return contents;
}

}  // namespace

std::optional<WaveFileKind> WaveFileKindOf(std::string_view name) {
    // Looks for the dot in the last part only, so that a folder such as "bank.ws/readme" does not
    // lend its extension to the file.
    const std::string_view file = FileNamePart(name);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, WaveFileKind> kExtensions[] = {
        {"fuw", WaveFileKind::kFurnace},
        {"dmw", WaveFileKind::kDefleMask},
        {"wa", WaveFileKind::kTriloWave},
        {"ws", WaveFileKind::kTriloWaveSet},
    };
    const std::string extension = LowerCase(file.substr(dot + 1));
    for (const auto& [text, kind] : kExtensions) {
        if (extension == text) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string WidthSuffix(int width) {
    return width == kWidth ? std::string() : " (" + std::to_string(width) + " steps)";
}

std::int8_t ScaleWaveValue(std::int64_t value, std::int64_t max) {
    // Rounded in integers: (2 × value × 255 + max) / (2 × max). value and max
    // fit 32 bits, so the product fits 64.
    const std::int64_t level = (2 * value * kFullHeightMax + max) / (2 * max);
    return static_cast<std::int8_t>(level - 128);
}

WaveFileContents ReadWaveFile(std::string_view name, std::span<const std::uint8_t> bytes,
                              Language language) {
    const FileOutcome outcome(name, FormatTextsFor(language));
    const auto kind = WaveFileKindOf(name);
    if (!kind) {
        return outcome.Refuse(outcome.texts().notWaveFile);
    }
    switch (*kind) {
        case WaveFileKind::kFurnace:
            return ReadFurnace(outcome, bytes);
        case WaveFileKind::kDefleMask:
            return ReadDefleMask(outcome, bytes);
        case WaveFileKind::kTriloWave:
            return ReadTrilo(outcome, bytes, 'A', 1);
        case WaveFileKind::kTriloWaveSet:
            return ReadTrilo(outcome, bytes, 'S', kTriloSetWaves);
    }
    // Each enumerator returns above, so only a value outside the enumeration would get here.
    return outcome.Refuse("");
}

// Takes the contents by value so that the strings and samples can be moved out of them. Repeated
// calls append, which keeps the waves in file order.
void WaveFileSet::Add(WaveFileContents contents) {
    if (!contents.refusal.empty()) {
        refusals.push_back(std::move(contents.refusal));
    }
    for (NamedWave& wave : contents.waves) {
        waves.push_back(std::move(wave));
    }
}

WaveFileSet ReadWaveFiles(
    const std::vector<std::string>& names,
    const std::function<std::string(const std::string&, std::vector<std::uint8_t>&)>& readFile,
    Language language) {
    WaveFileSet files;
    // One buffer serves all the files and is not cleared between them, so readFile must replace
    // what it holds: ReadWaveFile takes the whole vector as the file, and the .dmw form depends on
    // its exact size.
    std::vector<std::uint8_t> bytes;
    for (const std::string& name : names) {
        if (std::string why = readFile(name, bytes); !why.empty()) {
            files.refusals.push_back(std::move(why));
        } else {
            files.Add(ReadWaveFile(name, bytes, language));
        }
    }
    return files;
}

}  // namespace tembrix
