#include "host/options.h"
#include "host/vellorum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(options.script.tokenCount(), 2u);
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

TEST(Options, KeyScriptFromAFileOnlyWhenTold) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("vellorum_keys_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "# the menu\nDown Down\nEnter\n";
    // A file that happens to be called as a key is not read by --keys.
    const fs::path enter = dir / "Enter";
    std::ofstream(enter) << "Down Down Down Down\n";
    const fs::path large = dir / "large.txt";
    std::ofstream(large) << "Enter ";
    fs::resize_file(large, MaxKeyScriptBytes + 1);

    struct Case {
        std::vector<std::string> args;
        size_t tokens;       // when parsed
        const char* refusal; // else what the error says
    };
    const std::string scriptName = script.string();
    const Case cases[] = {
        {{"--keys-file", scriptName}, 3, nullptr},
        {{"--keys-file=" + scriptName}, 3, nullptr},
        {{"--keys", "@" + scriptName}, 3, nullptr},
        {{"--keys", "Enter"}, 1, nullptr},
        {{"--keys", scriptName}, 0, "bad key script token"},
        {{"--keys-file", (dir / "missing").string()}, 0, "cannot read key script"},
        {{"--keys-file", dir.string()}, 0, "cannot read key script"},
        {{"--keys", "@"}, 0, "a file name is needed"},
        {{"--keys-file", large.string()}, 0, "is larger than the 16 MiB a script may be"},
    };
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    for (const Case& c : cases) {
        std::vector<std::string> args{"vellorum", "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Options options;
        std::string error;
        const bool parsed = parseOptions(args, options, error);
        EXPECT_EQ(parsed, c.refusal == nullptr) << c.args.back() << ": " << error;
        if (parsed)
            EXPECT_EQ(options.script.tokenCount(), c.tokens) << c.args.back();
        else
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
    fs::current_path(here);

    // "-" is standard input.
    const int saved = ::dup(STDIN_FILENO);
    const int file = ::open(script.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    ::dup2(file, STDIN_FILENO);
    Options options;
    std::string error;
    const bool parsed = parseOptions(argsOf({"--headless", "--keys-file", "-"}), options, error);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_TRUE(parsed) << error;
    EXPECT_EQ(options.script.tokenCount(), 3u);
    fs::remove_all(dir);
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
        int status = runVellorum(c.args, ProgramEntryPoints{});
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.named;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(message.rfind("vellorum: ", 0), 0u) << message;
    }
}

TEST(Options, DashCSaysWhatThePathIs) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("vellorum_dash_c_" + std::to_string(::getpid()));
    fs::create_directories(dir / "locked");
    std::ofstream(dir / "file.txt") << "not a folder\n";
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "locked", fs::perms::none);
    struct Case {
        fs::path path;
        const char* says;
    };
    const Case cases[] = {
        {dir / "missing", ": no such folder"},
        {dir / "file.txt", ": is a file, not a folder"},
        {"/dev/null", ": is a device, FIFO or socket, not a folder"},
        {dir / "locked", ": the folder cannot be searched: Permission denied"},
    };
    for (const Case& c : cases) {
        // Permissions do not stop root: the cases run as nobody, in a child.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            Options options;
            std::string error;
            const bool parsed = parseOptions(argsOf({"-C", c.path.c_str()}), options, error);
            const std::string wanted = "-C " + c.path.string() + c.says;
            ::_exit(parsed ? 1 : error == wanted ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.path << ": status " << WEXITSTATUS(status) << " (1 taken, 2 other message)";
    }
    fs::remove_all(dir);
}

TEST(Options, HelpAndVersionPrintAndSucceed) {
    for (const char* option : {"--help", "--version"}) {
        testing::internal::CaptureStdout();
        int status = runVellorum(argsOf({option}), ProgramEntryPoints{});
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find("vellorum"), std::string::npos) << out;
    }
}

} // namespace
} // namespace host
