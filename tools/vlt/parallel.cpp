#include "vlt/parallel.h"

#include "vlt/interruption.h"
#include "vlt/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace vlt {

unsigned jobThreads(unsigned requested, std::size_t count) {
    const unsigned threads =
        requested ? requested : std::max(1u, std::thread::hardware_concurrency());
    return jobsWithinAddressSpace(
        unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(count, 1))));
}

void forEachIndex(std::size_t count, unsigned threads,
                  const std::function<bool(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    auto work = [&] {
        for (std::size_t i;
             !stopped.load() && stopSignal() == 0 && (i = next.fetch_add(1)) < count;)
            if (!job(i)) stopped = true;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        // A thread the system will not start (a memory or process limit)
        // leaves its share to the others.
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (auto& t : pool)
        t.join();
}

} // namespace vlt
