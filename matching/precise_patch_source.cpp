/*
 * Holds a patch set that is either built on the first request or handed over ready-made, and keeps
 * the reason when there is none.
 */
#include "precise_patch_source.h"

#include <utility>

#include "table_texts.h"

namespace tembrix {

PrecisePatchSource::PrecisePatchSource(PreciseSetReader read, Language language)
    : read_(std::move(read)), language_(language) {}

PrecisePatchSource::PrecisePatchSource(std::unique_ptr<PrecisePatchSet> set)
    : tried_(true), set_(std::move(set)) {
    // An empty set becomes null, so callers of Get() have one failure to test for.
    if (set_ && set_->size() == 0) {
        set_.reset();
        why_ = kJapaneseTableTexts.tableWithoutCandidates;
    }
}

const PrecisePatchSet* PrecisePatchSource::Get() {
    if (!tried_) {
        // Set before read_() runs, so even a read that throws is not repeated.
        tried_ = true;
        const PreciseSetFiles files = read_();
        BuildPrecisePatchSet(files, set_, tableWhy_, wideWhy_, language_);
        why_ = PreciseSetFailure(files.tableFile(), tableWhy_, wideWhy_);
    }
    return set_.get();
}

}  // namespace tembrix
