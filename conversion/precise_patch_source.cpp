#include "precise_patch_source.h"

#include <utility>

#include "fm_table.h"

namespace tembrix {

PrecisePatchSource::PrecisePatchSource(PreciseSetReader read) : read_(std::move(read)) {}

PrecisePatchSource::PrecisePatchSource(std::unique_ptr<PrecisePatchSet> set)
    : tried_(true), set_(std::move(set)) {
    if (set_ && set_->size() == 0) {
        set_.reset();
        why_ = kTableWithoutCandidatesText;
    }
}

const PrecisePatchSet* PrecisePatchSource::Get() {
    if (!tried_) {
        tried_ = true;
        const PreciseSetFiles files = read_();
        BuildPrecisePatchSet(files, set_, tableWhy_, wideWhy_);
        why_ = PreciseSetFailure(files.tableFile(), tableWhy_, wideWhy_);
    }
    return set_.get();
}

}  // namespace tembrix
