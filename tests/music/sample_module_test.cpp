// The sample module the build composes: what a fresh checkout plays.
#include <xmp.h>

#include <cmath>

#include "music_fixture.h"

namespace {

using musictest::MusicTest;

const std::string SampleModule = std::string(VELLORUM_SAMPLE_DIR) + "/amu-liz.mod";

TEST(SampleModule, PlaysOverAMinuteThenGoesOnFromItsRestartPosition) {
    std::ifstream in(SampleModule, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 1084u);
    EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
    const int restart = bytes[951];

    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
    ASSERT_EQ(xmp_start_player(ctx, 44100, 0), 0);
    xmp_frame_info fi{};
    double seconds = 0;
    int lastPosition = 0;
    while (xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        if (fi.loop_count > 0) break;
        lastPosition = fi.pos;
        seconds += fi.buffer_size / 4 / 44100.0;
    }
    EXPECT_GE(seconds, 60.0);
    EXPECT_EQ(lastPosition, bytes[950] - 1); // it ran through the whole order list
    EXPECT_EQ(fi.pos, restart);
    EXPECT_EQ(fi.row, 0);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

// Rendered through the card across the loop point: never silent, never
// clipped, neither too quiet nor too loud as a whole.
TEST_F(MusicTest, SampleModuleLevelsAreSaneAcrossTheLoop) {
    config.currentDirectory = VELLORUM_SAMPLE_DIR;
    run([&](platform::Machine& machine) {
        freeLikeTheProgram();
        ASSERT_EQ(loadAfterInit("amu-liz.mod"), 0) << diagnosticsText();
        music::musicStart();
        constexpr size_t Window = 44100 / 4;
        std::vector<int16_t> buffer(Window * 2);
        double total = 0, quietest = 1e30;
        int peak = 0;
        const int windows = 100 * 4;
        for (int w = 0; w < windows; ++w) {
            machine.renderAudio(buffer.data(), Window);
            double sum = 0;
            for (int16_t s : buffer) {
                sum += double(s) * s;
                peak = std::max(peak, std::abs(static_cast<int>(s)));
            }
            total += sum;
            quietest = std::min(quietest, sum / buffer.size());
        }
        auto dbfs = [](double meanSquare) {
            return 10 * std::log10(meanSquare / (32768.0 * 32768.0));
        };
        EXPECT_GT(dbfs(quietest), -45.0);
        EXPECT_LT(peak, 32000);
        const double overall = dbfs(total / (double(windows) * buffer.size()));
        EXPECT_GT(overall, -24.0);
        EXPECT_LT(overall, -12.0);
    });
}

} // namespace
