#pragma once

#include <memory>
#include <string>

#include "precise_matcher.h"
#include "precise_set_files.h"

namespace tembrix {

// The precise patch set, built the first time a run asks for it, so that
// the default mode never waits for it; a failed load is not retried.
class PrecisePatchSource {
  public:
    // read gives the set's files (ReadPreciseSetLater): called on the first
    // Get() only, and the files freed once the set is built. Its own
    // reasons are in language.
    explicit PrecisePatchSource(PreciseSetReader read, Language language = Language::kJapanese);
    // An already built set (tests, benchmarks).
    explicit PrecisePatchSource(std::unique_ptr<PrecisePatchSet> set);

    // The set, or null when it cannot be loaded; why() then says why.
    const PrecisePatchSet* Get();
    const std::string& why() const { return why_; }
    // why() file by file, as BuildPrecisePatchSet gives them apart.
    const std::string& tableWhy() const { return tableWhy_; }
    const std::string& wideWhy() const { return wideWhy_; }

  private:
    PreciseSetReader read_;
    Language language_ = Language::kJapanese;
    bool tried_ = false;
    std::unique_ptr<PrecisePatchSet> set_;
    std::string why_;
    std::string tableWhy_;
    std::string wideWhy_;
};

}  // namespace tembrix
