/*
 * Gives each task after the first its own thread.
 */
#include <algorithm>
#include <thread>
#include <vector>

#include "side_by_side.h"

namespace tembrix {

int ConcurrentTasks() {
    // hardware_concurrency may return 0 when the count is unknown.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RunSideBySide(int count, const std::function<void(int)>& task) {
    // The destructors join, so returning waits for the helpers.
    std::vector<std::jthread> helpers;
    for (int t = 1; t < count; ++t) {
        helpers.emplace_back(task, t);
    }
    task(0);
}

}  // namespace tembrix
