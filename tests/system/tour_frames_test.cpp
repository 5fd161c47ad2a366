// Every frame of a full tour of the sample report, against the digests kept
// in tour_frames.txt. A change that moves one pixel of one frame anywhere in
// the tour fails here and names the first frame that differs. When a change
// is meant to alter what shows, run this test with VELLORUM_UPDATE_TOUR=1 to
// write the new digests, look at the frames that changed, and commit them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/headless_host.h"
#include "host/options.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "system/tour_script.h"

namespace {

const char* const DigestFile = VELLORUM_SOURCE_DIR "/tests/system/tour_frames.txt";

uint64_t digest(const platform::Picture& picture) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    mix(static_cast<uint64_t>(picture.width) << 32 | static_cast<uint32_t>(picture.height));
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    size_t i = 0;
    for (; i + 1 < count; i += 2)
        mix(static_cast<uint64_t>(picture.pixels[i]) << 32 | picture.pixels[i + 1]);
    if (i < count) mix(picture.pixels[i]);
    return h;
}

// The headless host, taking the picture of every retrace.
class DigestHost : public host::HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;
    std::vector<uint64_t> digests;

    void onRetrace(platform::Machine& machine, uint64_t frame) override {
        machine.scanout(*picture_);
        digests.push_back(digest(*picture_));
        HeadlessHost::onRetrace(machine, frame);
    }
    void onConsoleOutput(const uint8_t*, size_t) override {}

  private:
    std::unique_ptr<platform::Picture> picture_ = std::make_unique<platform::Picture>();
};

// Runs of equal frames, one a line: first frame, count, digest in hex.
std::string encode(const std::vector<uint64_t>& digests) {
    std::ostringstream out;
    for (size_t i = 0; i < digests.size();) {
        size_t n = 1;
        while (i + n < digests.size() && digests[i + n] == digests[i])
            ++n;
        out << i << ' ' << n << ' ' << std::hex << digests[i] << std::dec << '\n';
        i += n;
    }
    return out.str();
}

std::vector<uint64_t> decode(std::istream& in) {
    std::vector<uint64_t> digests;
    size_t first = 0, count = 0;
    uint64_t value = 0;
    while (in >> first >> count >> std::hex >> value >> std::dec)
        digests.insert(digests.end(), count, value);
    return digests;
}

// The digest of every frame of a full tour of the report in `directory`.
std::vector<uint64_t> tourDigests(const std::string& directory) {
    host::Options options;
    options.headless = true;
    options.directory = directory;
    std::string error;
    EXPECT_TRUE(host::parseKeyScript(tour::fullTour("2"), options.script, error)) << error;
    DigestHost host(options);
    EXPECT_TRUE(host.prepare(error)) << error;
    platform::MachineConfig config;
    config.programBytes = programImageBytes;
    config.currentDirectory = options.directory;
    config.renderSound = false;
    int status = -1;
    {
        platform::Machine machine(host, config);
        platform::ProgramFunctions program(loadProgram, programEntry);
        status = machine.run(program);
    }
    EXPECT_EQ(status, 0);
    return host.digests;
}

void expectTourAsItWas(const std::vector<uint64_t>& digests) {
    std::ifstream in(DigestFile);
    ASSERT_TRUE(in) << "cannot read " << DigestFile;
    const std::vector<uint64_t> expected = decode(in);
    const size_t common = std::min(expected.size(), digests.size());
    for (size_t k = 0; k < common; ++k)
        ASSERT_EQ(digests[k], expected[k]) << "frame " << k << " is not as it was";
    EXPECT_EQ(digests.size(), expected.size()) << "the tour has another length";
}

TEST(FullTour, EveryFrameOfTheSampleReportIsAsItWas) {
    const std::vector<uint64_t> digests = tourDigests(VELLORUM_SAMPLE_DIR);
    if (std::getenv("VELLORUM_UPDATE_TOUR")) {
        std::ofstream(DigestFile) << encode(digests);
        GTEST_SKIP() << "wrote " << digests.size() << " frame digests to " << DigestFile;
    }
    expectTourAsItWas(digests);
}

// A folder fresh from `vlt new`, built unchanged, is the sample report: the
// same photo records byte for byte, and every frame of the tour as it was.
TEST(FullTour, AFolderFromVltNewBuildsIntoTheSampleReport) {
    namespace fs = std::filesystem;
    const fs::path scratch =
        fs::temp_directory_path() / ("vellorum_new_build_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "run");
    const std::string vlt = VLT_EXECUTABLE;
    const std::string folder = (scratch / "report").string();
    const std::string built = (scratch / "run" / "report.vlt").string();
    ASSERT_EQ(std::system(("'" + vlt + "' new '" + folder + "' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("'" + vlt + "' build -q '" + folder + "' -o '" + built + "'").c_str()),
              0);
    fs::copy_file(fs::path(VELLORUM_SAMPLE_DIR) / "amu-liz.mod", scratch / "run" / "amu-liz.mod");

    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string sample = slurp(fs::path(VELLORUM_SAMPLE_DIR) / "report.vlt");
    const std::string mine = slurp(built);
    ASSERT_GT(mine.size(), sample.size()) << "no data chunk behind the records";
    EXPECT_TRUE(mine.compare(0, sample.size(), sample) == 0) << "the photo records differ";

    expectTourAsItWas(tourDigests((scratch / "run").string()));
    fs::remove_all(scratch);
}

} // namespace
