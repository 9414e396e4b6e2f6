#include "matcher_block_search.h"

// Builds for processors other than x86-64 have the portable block search only.
namespace tembrix::block_search {

Avx2Build Avx2SearchBlock() {
    return {};
}

}  // namespace tembrix::block_search
