/*
 * Measures how closely the default matcher and the precise one reproduce the same waves. The
 * constructor loads what both need, stopping at the first failure and keeping its reason in why_.
 * Compare then relies on a completed load, and measures each default choice against the raw
 * records kept here.
 */
#include "precise_quality.h"

#include <cstdio>

#include "matcher.h"

namespace tembrix::testing {

QualityFixture::QualityFixture(const std::string& tableFile, const std::string& wideFile) {
    why_ = BuildPrecisePatchSet(PreciseSetFiles(tableFile, wideFile), precise_);
    if (!why_.empty()) {
        return;
    }
    why_ = LoadSpectrumTable(tableFile, registry_, *table_);
    if (!why_.empty()) {
        return;
    }
    // The prepared table no longer holds the records the default matcher's
    // choices are judged by.
    std::FILE* file = std::fopen(tableFile.c_str(), "rb");
    records_.resize(static_cast<std::size_t>(kPatchCount) * kBinsPerRecord);
    std::vector<std::uint8_t> bytes(records_.size() * 2);
    // A file shorter than the full set of records counts as unreadable; bytes beyond it are
    // ignored.
    const bool read =
        file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) {
        std::fclose(file);
    }
    if (!read) {
        why_ = "cannot read " + tableFile;
        return;
    }
    for (std::size_t i = 0; i < records_.size(); ++i) {
        // Values are stored low byte first: 34 12 becomes 0x1234.
        records_[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
}

std::vector<WaveQuality> QualityFixture::Compare(const std::vector<NamedWave>& waves) const {
    std::vector<WaveQuality> result;
    for (const NamedWave& wave : waves) {
        const HarmonicSpectrum target = WaveHarmonics(wave.samples);
        const MatchResult standard = MatchWaveform(wave.samples, false, *table_);
        const std::span<const std::uint16_t> record(
            records_.data() + static_cast<std::size_t>(standard.index) * kBinsPerRecord,
            kBinsPerRecord);
        WaveQuality q;
        q.family = wave.family;
        // The default choice is measured anew from its record, against the wave's own harmonics;
        // the precise matcher's distance is taken as it reports it.
        q.standard = MeasureDistance(target, RecordHarmonics(record, standard.halfFrequency != 0));
        q.precise = MatchPrecisely(wave.samples, *precise_).distance;
        result.push_back(q);
    }
    return result;
}

}  // namespace tembrix::testing
