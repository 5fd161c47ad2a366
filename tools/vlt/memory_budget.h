// How much memory the jobs of one pack may hold between them: each decode
// takes its estimate from the budget first and waits while it does not fit.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vlt {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::uint64_t bytes) : total_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    class Lease {
      public:
        Lease() = default;
        Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
            other.budget_ = nullptr;
        }
        Lease& operator=(Lease&& other) noexcept;
        ~Lease() { release(); }

      private:
        friend class MemoryBudget;
        Lease(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        void release();
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit beside the leases out; a request larger than
    // the whole budget waits until it is the only one.
    Lease take(std::uint64_t bytes);

    std::uint64_t total() const { return total_; }

  private:
    std::mutex lock_;
    std::condition_variable freed_;
    const std::uint64_t total_;
    std::uint64_t used_ = 0;
    unsigned leases_ = 0;
};

// Half the memory this process may still use: the smallest of the system's
// available memory, what the control group allows beyond its use and what
// a resource limit (ulimit -v, -d) leaves of the address space.
std::uint64_t defaultMemoryBudget();

// How many of `wanted` jobs to run at once: fewer under a limit of the
// address space (ulimit -v, -d), where each thread's own mappings count.
unsigned jobsWithinAddressSpace(unsigned wanted);

// The budget every decode of the process shares unless told otherwise,
// of defaultMemoryBudget() as it was at the first use.
MemoryBudget& processMemoryBudget();

} // namespace vlt
