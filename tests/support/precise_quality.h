#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fm_table.h"
#include "harmonic_distance.h"
#include "precise_matcher.h"
#include "wave_set.h"

namespace tembrix::testing {

// Both quality measures for one wave: the default conversion's patch and the
// precise one's, each judged by its rendered spectrum.
struct WaveQuality {
    std::string family;
    SpectralDistance standard;
    SpectralDistance precise;

    bool BetterOnBoth() const {
        return precise.logSpectralDb < standard.logSpectralDb && precise.cosine < standard.cosine;
    }
    bool WorseOnBoth() const {
        return precise.logSpectralDb > standard.logSpectralDb && precise.cosine > standard.cosine;
    }
};

// The generated table and wide set, loaded for both matchers; empty why()
// when both loaded.
class QualityFixture {
  public:
    QualityFixture(const std::string& tableFile, const std::string& wideFile);
    const std::string& why() const { return why_; }

    std::vector<WaveQuality> Compare(const std::vector<NamedWave>& waves) const;

  private:
    AllocationRegistry registry_;
    std::unique_ptr<SpectrumTable> table_ = std::make_unique<SpectrumTable>();
    std::vector<std::uint16_t> records_;
    std::unique_ptr<PrecisePatchSet> precise_;
    std::string why_;
};

}  // namespace tembrix::testing
