#pragma once

#include <functional>

namespace tembrix {

// Work split over threads where the build has them. One implementation per
// build: side_by_side_threads.cpp (std::jthread), side_by_side_single.cpp
// (one thread, for WebAssembly without shared memory, whose C++ library has
// no std::jthread). Callers must give the same results for any split.

// How many tasks can usefully run at once: the processor's cores, at least 1.
int ConcurrentTasks();

// Runs task(0) … task(count - 1) and returns when every one has ended;
// task(0) runs on the calling thread, the others beside it where the build
// has threads, else one after another.
void RunSideBySide(int count, const std::function<void(int)>& task);

}  // namespace tembrix
