// Batches of independent jobs over the processors: packing photos, making
// the sample's.
#pragma once
#include <cstddef>
#include <functional>

namespace vlt {

// How many threads a batch of `count` jobs runs on: `requested`, or one per
// processor when it is 0, never more than there are jobs, and fewer under
// a limit of the address space (jobsWithinAddressSpace).
unsigned jobThreads(unsigned requested, std::size_t count);

// Calls job(i) once for every i below count, on `threads` threads (the
// calling one among them), handing the indices out in order. A job that
// returns false, or a stop signal (stopSignal), stops the handing out; the
// jobs already running finish.
// Returns when every thread has.
void forEachIndex(std::size_t count, unsigned threads, const std::function<bool(std::size_t)>& job);

} // namespace vlt
