#include "host/options.h"
#include "host/vellorum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace host {
namespace {

std::vector<std::string> argsOf(std::initializer_list<const char*> list) {
    std::vector<std::string> args{"vellorum"};
    args.insert(args.end(), list.begin(), list.end());
    return args;
}

TEST(Options, GoodValues) {
    Options options;
    std::string error;
    ASSERT_TRUE(parseOptions(argsOf({"--headless", "--keys", "Down Enter", "--frames", "out",
                                     "--shots=shots", "--wav", "a.wav", "--max-frames", "120",
                                     "--gus-port", "240", "--stats", "-C", "/", "--no-sound"}),
                             options, error))
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.script.tokens.size(), 2u);
    EXPECT_EQ(options.framesDir, "out");
    EXPECT_EQ(options.shotsDir, "shots");
    EXPECT_EQ(options.wavPath, "a.wav");
    EXPECT_EQ(options.maxFrames, 120u);
    EXPECT_EQ(options.gusPort, 0x240);
    EXPECT_TRUE(options.stats);
    EXPECT_TRUE(options.noSound);
    EXPECT_EQ(options.directory, "/");

    const std::pair<const char*, int> ports[] = {{"any", 0},   {"220", 0x220},  {"0x290", 0x290},
                                                 {"2A0h", -1}, {"250h", 0x250}, {"225", -1},
                                                 {"210", -1},  {"", -1}};
    for (auto [text, port] : ports) {
        Options o;
        bool ok = parseOptions(argsOf({"--gus-port", text}), o, error);
        EXPECT_EQ(ok, port >= 0) << text;
        if (ok) {
            EXPECT_EQ(o.gusPort, port) << text;
        }
    }

    Options window;
    ASSERT_TRUE(parseOptions(argsOf({"--scale", "3", "--fullscreen", "--volume=0", "--fit=smooth"}),
                             window, error))
        << error;
    EXPECT_EQ(window.scale, 3);
    EXPECT_EQ(window.volume, 0);
    EXPECT_TRUE(window.smooth);
    EXPECT_TRUE(window.fullscreen);
    EXPECT_FALSE(window.headless);
}

TEST(Options, KeyScriptFromAFile) {
    auto path = std::filesystem::temp_directory_path() / "vellorum_options_script.txt";
    std::ofstream(path) << "# the menu\nDown Down\nEnter\n";
    Options options;
    std::string error;
    ASSERT_TRUE(parseOptions(argsOf({"--headless", "--keys", path.c_str()}), options, error))
        << error;
    EXPECT_EQ(options.script.tokens.size(), 3u);
    std::filesystem::remove(path);
}

TEST(Options, BadOptionsExitWithStatusTwoAndNameTheCulprit) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    const Case cases[] = {
        {argsOf({"--bogus"}), "--bogus"},
        {argsOf({"stray"}), "stray"},
        {argsOf({"--headless", "--keys", "Down Sideways"}), "Sideways"},
        {argsOf({"--headless", "--keys", "wait:soon"}), "wait:soon"},
        {argsOf({"--gus-port", "300"}), "300"},
        {argsOf({"--scale", "0"}), "--scale"},
        {argsOf({"--scale", "two"}), "two"},
        {argsOf({"--volume", "101"}), "101"},
        {argsOf({"--fit", "stretch"}), "stretch"},
        {argsOf({"--headless", "--max-frames", "-5"}), "-5"},
        {argsOf({"--headless", "--max-frames"}), "--max-frames"},
        {argsOf({"-C", "/no/such/folder"}), "/no/such/folder"},
        {argsOf({"--frames", "out"}), "--headless"},
        {argsOf({"--headless=yes"}), "--headless"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int status = runVellorum(c.args, ProgramImage{});
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.named;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(message.rfind("vellorum: ", 0), 0u) << message;
    }
}

TEST(Options, HelpAndVersionPrintAndSucceed) {
    for (const char* option : {"--help", "--version"}) {
        testing::internal::CaptureStdout();
        int status = runVellorum(argsOf({option}), ProgramImage{});
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find("vellorum"), std::string::npos) << out;
    }
}

} // namespace
} // namespace host
