// The program's own code takes no memory from the heap: from the first
// frame of the menu to the exit of a full tour with the music on, nothing on
// the main thread allocates. Before that, the platform sets itself up and
// the music player takes its module; after it, the exit's one exception.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "host/headless_host.h"
#include "host/options.h"
#include "platform/bios_model.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "system/tour_script.h"

namespace {

std::atomic<bool> counting{false};
pthread_t countedThread;
std::atomic<long> allocations{0};

// Where the first few allocations came from, for the failure message.
constexpr int Sites = 4, Depth = 24;
void* siteFrames[Sites][Depth];
int siteDepth[Sites];
thread_local bool insideNote = false;

void note() {
    if (!counting.load(std::memory_order_relaxed) ||
        !pthread_equal(pthread_self(), countedThread) || insideNote)
        return;
    insideNote = true;
    const long n = allocations.fetch_add(1);
    if (n < Sites) siteDepth[n] = backtrace(siteFrames[n], Depth);
    insideNote = false;
}

} // namespace

// AddressSanitizer owns malloc; there operator new is counted instead.
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_OPERATOR_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_OPERATOR_NEW 1
#endif
#endif

#ifndef COUNT_OPERATOR_NEW
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    note();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    note();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    note();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, size_t alignment, size_t n) {
    note();
    *p = __libc_memalign(alignment, n);
    return *p ? 0 : ENOMEM;
}
}
#else
void* operator new(size_t n) {
    note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    note();
    return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
#endif

namespace {

// The headless host, counting from the first retrace with the menu's mode
// set up to the credits text, which the program prints just before its exit.
class CountingHost : public host::HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;
    bool reachedMenu = false;
    bool reachedExit = false;

    void onRetrace(platform::Machine& machine, uint64_t frame) override {
        if (!reachedMenu && machine.bios().videoMode() == 0x12) {
            reachedMenu = true;
            countedThread = pthread_self();
            counting = true;
        }
        HeadlessHost::onRetrace(machine, frame);
    }
    void onConsoleOutput(const uint8_t*, size_t) override {
        if (reachedMenu && counting) {
            counting = false;
            reachedExit = true;
        }
    }
};

TEST(HeapAllocation, NoneFromTheFirstMenuFrameToTheExitOfAFullTour) {
    void* warm[2];
    backtrace(warm, 2); // loads the unwinder before counting starts

    host::Options options;
    options.headless = true;
    options.directory = VELLORUM_SAMPLE_DIR;
    std::string error;
    ASSERT_TRUE(host::parseKeyScript(tour::fullTour("2"), options.script, error)) << error;
    CountingHost host(options);
    ASSERT_TRUE(host.prepare(error)) << error;
    platform::MachineConfig config;
    config.programBytes = programImageBytes;
    config.currentDirectory = options.directory;
    config.renderSound = true;
    int status = -1;
    {
        platform::Machine machine(host, config);
        platform::ProgramFunctions program(loadProgram, programEntry);
        status = machine.run(program);
    }
    counting = false;
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(host.reachedMenu && host.reachedExit);
    EXPECT_GT(host.stats().framesEmulated, 5000u) << "the tour went everywhere";

    const long found = allocations.load();
    EXPECT_EQ(found, 0)
        << "heap allocations during the tour; where the first ones came from is on stderr";
    for (long n = 0; n < found && n < Sites; ++n) {
        std::fprintf(stderr, "--- allocation %ld:\n", n + 1);
        backtrace_symbols_fd(siteFrames[n], siteDepth[n], STDERR_FILENO);
    }
}

} // namespace
