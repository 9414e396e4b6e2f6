/*
 * Runs the tasks one after another, in index order, on the calling thread.
 */
#include "side_by_side.h"

namespace tembrix {

int ConcurrentTasks() {
    return 1;
}

void RunSideBySide(int count, const std::function<void(int)>& task) {
    for (int t = 0; t < count; ++t) {
        task(t);
    }
}

}  // namespace tembrix
