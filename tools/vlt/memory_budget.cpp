#include "vlt/memory_budget.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace vlt {

MemoryBudget::Lease& MemoryBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
    }
    return *this;
}

void MemoryBudget::Lease::release() {
    if (budget_ == nullptr) return;
    {
        std::lock_guard guard(budget_->lock_);
        budget_->used_ -= bytes_;
        --budget_->leases_;
    }
    budget_->freed_.notify_all();
    budget_ = nullptr;
}

MemoryBudget::Lease MemoryBudget::take(std::uint64_t bytes) {
    std::unique_lock guard(lock_);
    freed_.wait(guard, [&] { return leases_ == 0 || used_ + bytes <= total_; });
    used_ += bytes;
    ++leases_;
    return Lease(this, bytes);
}

namespace {

// A number from a one-line file such as memory.max; 0 when it is "max",
// missing or unreadable.
std::uint64_t numberIn(const char* path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text.empty() || text == "max") return 0;
    try {
        return std::stoull(text);
    } catch (...) {
        return 0;
    }
}

// What a limit of ulimit -v or -d leaves of this process's address space;
// 0 when there is no such limit.
std::uint64_t addressSpaceLeft() {
    std::uint64_t left = 0;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        // The whole mapped size counts against either limit, the libraries too.
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        const std::uint64_t used = pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
        const std::uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 1;
        left = left == 0 ? room : std::min(left, room);
    }
    return left;
}

} // namespace

unsigned jobsWithinAddressSpace(unsigned wanted) {
    const std::uint64_t left = addressSpaceLeft();
    if (left == 0 || wanted <= 1) return wanted;
    // Each thread maps its stack and, once it allocates, a heap of the C
    // library's own (64 MB of address space on a 64-bit system); those of
    // the threads take at most a quarter of what is left, the pictures'
    // budget is half of it.
    rlimit stack{};
    std::uint64_t stackBytes = 8ull << 20;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        stackBytes = stack.rlim_cur;
    const std::uint64_t perThread = stackBytes + (64ull << 20);
    return unsigned(std::min<std::uint64_t>(wanted, 1 + left / 4 / perThread));
}

std::uint64_t defaultMemoryBudget() {
    std::uint64_t available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") {
            available = kilobytes * 1024;
            break;
        }
        meminfo.ignore(256, '\n');
    }
    const std::uint64_t limit = numberIn("/sys/fs/cgroup/memory.max");
    if (limit != 0) {
        const std::uint64_t used = numberIn("/sys/fs/cgroup/memory.current");
        const std::uint64_t left = limit > used ? limit - used : 0;
        available = available == 0 ? left : std::min(available, left);
    }
    if (const std::uint64_t room = addressSpaceLeft(); room != 0)
        available = available == 0 ? room : std::min(available, room);
    // Without a figure, assume a small machine.
    if (available == 0) available = std::uint64_t{1} << 30;
    return available / 2;
}

MemoryBudget& processMemoryBudget() {
    static MemoryBudget budget(defaultMemoryBudget());
    return budget;
}

} // namespace vlt
