// Drawing a report's own art: the menu background, the text banner and the
// two console screens that the sample's folder leaves to be drawn, with the
// film strip from the sample photo file, each checked by the rules of a
// supplied piece. Every vlt build of a folder without its own art pays it
// once; the goal is under 150 ms.
#include "dataset/art.h"
#include "dataset/folder.h"
#include "dataset/photo_record.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void BM_DrawTheArt(benchmark::State& state) {
    std::ifstream in(std::filesystem::path(VELLORUM_SAMPLE_DIR) / "report.vlt", std::ios::binary);
    const std::string records((std::istreambuf_iterator<char>(in)), {});
    const dataset::Sources sources{std::filesystem::path(VELLORUM_SOURCE_DIR) / "data", false};
    dataset::Report read;
    const dataset::Folder folder = dataset::packFolder(sources, read);
    auto photo = [&records](int n) -> std::optional<dataset::art::Photo> {
        const size_t at = static_cast<size_t>(n - 1) * data::PhotoRecordBytes;
        if (n < 1 || at + data::PhotoRecordBytes > records.size()) return std::nullopt;
        const auto* record = reinterpret_cast<const uint8_t*>(records.data()) + at;
        return dataset::art::Photo{record + data::PhotoPaletteOffset,
                                   record + data::PhotoPixelOffset};
    };
    for (auto _ : state) {
        dataset::Folder drawn = folder;
        dataset::Report report;
        dataset::art::drawMissing(drawn, sources, photo, report);
        if (report.hasErrors()) {
            state.SkipWithError(report.diagnostics().front().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(drawn.set.menuBackground.data());
    }
}
BENCHMARK(BM_DrawTheArt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
