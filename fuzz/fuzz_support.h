// What the fuzz targets share: a scratch folder of this process as the
// machine's current directory, one machine for all inputs (each run starts
// from power-on and a fresh program load), and a host that keeps quiet and
// stops a run that goes on too long.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/machine.h"
#include "shell/program.h"

namespace fuzz {

inline const std::string& scratchDirectory() {
    static const std::string path = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/vellorum-fuzz-XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return path;
}

inline void writeFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratchDirectory() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
}

class QuietHost : public platform::Host {
  public:
    uint64_t retraces = 0;
    uint64_t limit = 5000;
    void onRetrace(platform::Machine& machine, uint64_t) override {
        if (++retraces >= limit) machine.stop(3);
    }
    void onDiagnostic(const char*) override {}
};

inline platform::Machine& machine(QuietHost& host) {
    static platform::Machine* m = [&host] {
        platform::MachineConfig config;
        config.programBytes = programImageBytes;
        config.currentDirectory = scratchDirectory();
        config.renderSound = true;
        return new platform::Machine(host, config);
    }();
    return *m;
}

// A fault the sanitizers cannot see: libFuzzer keeps the input that made it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz: check failed: %s (%s:%d)\n", #condition, __FILE__,         \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

} // namespace fuzz
