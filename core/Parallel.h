// Running the same job over many indices on a few threads: the stage generator and checker
// spread their stages this way. Indices are handed out one at a time, so slow and quick
// jobs even out, and every index runs exactly once.
#pragma once

#include <functional>

namespace tc::parallel {

// The number of threads worth starting here (at least 1).
int defaultThreadCount();

// Calls job(i) for every i in [0, count) on up to `threads` threads (the caller's own thread
// among them) and returns when all calls have ended. When a call throws, no further index is
// started, and the first exception is rethrown here once every thread has stopped.
void forEach(int count, int threads, const std::function<void(int index)>& job);

}  // namespace tc::parallel
