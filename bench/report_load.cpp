// What a data chunk adds to the start: the loader reading a report.vlt with
// its own data set, beside the same photo file without one (which still
// installs the built-in set). The goal is under 5 ms added.
#include "dataset/install.h"
#include "dataset/loader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two folders: the sample photo file as it is, and with a chunk behind it.
struct Reports {
    fs::path plain, withChunk;

    Reports() {
        std::string pattern = (fs::temp_directory_path() / "vellorum-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        const fs::path root = pattern;
        plain = root / "plain";
        withChunk = root / "chunk";
        fs::create_directories(plain);
        fs::create_directories(withChunk);
        std::ifstream in(fs::path(VELLORUM_SAMPLE_DIR) / "report.vlt", std::ios::binary);
        const std::vector<char> photos((std::istreambuf_iterator<char>(in)), {});
        if (photos.empty()) std::abort();
        const dataset::Bytes chunk = dataset::encodeChunk(dataset::builtinDataSet());
        std::ofstream(plain / "report.vlt", std::ios::binary)
            .write(photos.data(), static_cast<std::streamsize>(photos.size()));
        std::ofstream out(withChunk / "report.vlt", std::ios::binary);
        out.write(photos.data(), static_cast<std::streamsize>(photos.size()));
        out.write(reinterpret_cast<const char*>(chunk.data()),
                  static_cast<std::streamsize>(chunk.size()));
    }
    ~Reports() { fs::remove_all(plain.parent_path()); }
};

const Reports& reports() {
    static const Reports r;
    return r;
}

void load(benchmark::State& state, const fs::path& dir, bool ownSet) {
    dataset::LoadedReport report;
    std::string error;
    for (auto _ : state) {
        if (!dataset::loadReportData(dir.string(), "report.vlt", report, error) ||
            report.ownDataSet != ownSet) {
            state.SkipWithError(error.empty() ? "wrong data set" : error.c_str());
            break;
        }
        benchmark::DoNotOptimize(report);
    }
    dataset::restoreBuiltinData();
}

void BM_LoadPlainPhotoFile(benchmark::State& state) {
    load(state, reports().plain, false);
}
BENCHMARK(BM_LoadPlainPhotoFile)->Unit(benchmark::kMillisecond);

void BM_LoadReportWithDataChunk(benchmark::State& state) {
    load(state, reports().withChunk, true);
}
BENCHMARK(BM_LoadReportWithDataChunk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
