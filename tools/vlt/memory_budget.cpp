#include "vlt/memory_budget.h"

#include <algorithm>
#include <fstream>
#include <string>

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

} // namespace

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
    // Without a figure, assume a small machine.
    if (available == 0) available = std::uint64_t{1} << 30;
    return available / 2;
}

MemoryBudget& processMemoryBudget() {
    static MemoryBudget budget(defaultMemoryBudget());
    return budget;
}

} // namespace vlt
