#include "host/options.h"
#include "lib/command_line.h"
#include "platform/machine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace host {
namespace {

// Why `path` cannot be the program's current folder, or "" when it can be:
// what it is when it is no folder, and a folder the program could not look
// into is refused too, since every file in it would seem missing.
std::string unusableFolder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "no such folder" : std::strerror(errno);
    if (S_ISREG(info.st_mode)) return "is a file, not a folder";
    if (!S_ISDIR(info.st_mode)) return "is a device, FIFO or socket, not a folder";
    if (::access(path.c_str(), R_OK | X_OK) != 0)
        return std::string("the folder cannot be searched: ") + std::strerror(errno);
    return "";
}

bool parseUnsigned(const std::string& text, uint64_t& value, int base = 10) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc{} && end == text.data() + text.size();
}

// "220".."290" in hex, with an optional 0x or trailing h, as the card's jumpers read.
bool parseGusPort(std::string text, int& port) {
    if (text == "any") {
        port = 0;
        return true;
    }
    if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) text.erase(0, 2);
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
    uint64_t value = 0;
    if (!parseUnsigned(text, value, 16)) return false;
    if (value < platform::FirstCardPort || value > platform::LastCardPort || (value & 0xF) != 0)
        return false;
    port = static_cast<int>(value);
    return true;
}

// vellorum's options in the order --help lists them. The handlers fill
// `options` and note in `headlessOnly` each option given that means nothing
// in a window.
std::vector<commandline::Option> optionTable(Options& options,
                                             std::vector<std::string>& headlessOnly) {
    using commandline::sets;
    using commandline::Use;
    auto bad = [](const Use& use, const std::string& what) {
        return "bad value '" + use.value + "' for " + use.option + ": " + what;
    };
    // The script itself, unless told to read a file: a file that happens to
    // be called "Enter" must not change a run.
    auto keys = [&options, bad](const Use& use) {
        const bool fromFile = use.option == "--keys-file" || use.value.starts_with("@");
        std::string text, error;
        if (fromFile) {
            const std::string file = use.option == "--keys-file" ? use.value : use.value.substr(1);
            if (file.empty()) return bad(use, "a file name is needed, or - for standard input");
            if (!readKeyScriptFile(file, text, error)) return error;
        }
        if (!parseKeyScript(fromFile ? std::string_view(text) : std::string_view(use.value),
                            options.script, error))
            return error;
        return std::string();
    };
    auto path = [bad](std::string& target, const char* needed) {
        return [&target, bad, needed](const Use& use) {
            if (use.value.empty()) return bad(use, needed);
            target = use.value;
            return std::string();
        };
    };
    auto number = [bad](auto& target, uint64_t least, uint64_t most, const char* range) {
        return [&target, least, most, range, bad](const Use& use) {
            uint64_t value = 0;
            if (!parseUnsigned(use.value, value) || value < least || value > most)
                return bad(use, range);
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
            return std::string();
        };
    };
    // Notes each use taken as one that means nothing in a window.
    auto headless = [&headlessOnly](commandline::Handler handle) -> commandline::Handler {
        return [&headlessOnly, handle](const Use& use) {
            std::string refusal = handle(use);
            if (refusal.empty()) headlessOnly.push_back(use.option);
            return refusal;
        };
    };
    return {
        {.name = "--headless",
         .help = "no window and no sound device; time runs as fast as it can",
         .handle = sets(options.headless)},
        {.name = "--keys",
         .value = "TOKENS",
         .help = "headless: the keys to type, as a key script",
         .handle = headless(keys)},
        {.name = "--keys-file",
         .value = "FILE",
         .help =
             "headless: the key script in FILE (- for standard input); --keys @FILE is the same",
         .handle = headless(keys)},
        {.name = "--frames",
         .value = "DIR",
         .help = "headless: write every frame as DIR/NNNNNN.png",
         .handle = headless(path(options.framesDir, "a folder is needed"))},
        {.name = "--shots",
         .value = "DIR",
         .help = "headless: where shot:NAME writes (default: the --frames folder, else the "
                 "current one)",
         .handle = headless(path(options.shotsDir, "a folder is needed"))},
        {.name = "--wav",
         .value = "FILE",
         .help = "headless: write the sound, 44100 Hz 16-bit stereo",
         .handle = headless(path(options.wavPath, "a file name is needed"))},
        {.name = "--max-frames",
         .value = "N",
         .help = "headless: stop after N frames",
         .handle = headless(
             number(options.maxFrames, 1, UINT64_MAX, "a number of frames from 1 is needed"))},
        {.name = "--frame-times",
         .value = "FILE",
         .help = "headless: write \"FRAME PICOSECONDS\" a line, each frame's start in virtual "
                 "time, and \"end PICOSECONDS\" last",
         .handle = headless(path(options.frameTimesPath, "a file name is needed"))},
        {.name = "--end-shot",
         .value = "FILE",
         .help = "headless: when the run ends, write the picture left on the screen (the exit "
                 "screen) as FILE",
         .handle = headless(path(options.endShotPath, "a file name is needed"))},
        {.name = "--gus-port",
         .value = "PORT",
         .help = "where the sound card answers: any, or 220..290 (hex)",
         .handle =
             [&options, bad](const Use& use) {
                 if (!parseGusPort(use.value, options.gusPort))
                     return bad(use, "any, or 220 to 290 (hex, in steps of 10)");
                 return std::string();
             }},
        {.name = "--no-sound",
         .help = "window: open no sound device",
         .handle = sets(options.noSound)},
        {.name = "--fullscreen",
         .help = "window: start in full screen",
         .handle = sets(options.fullscreen)},
        {.name = "--scale",
         .value = "N",
         .help = "window: start at N times 640x480 (at most what the desktop holds)",
         .handle = number(options.scale, 1, 8, "1 to 8")},
        {.name = "--volume",
         .value = "N",
         .help = "window: the sound's level, 0 to 100 (default 100)",
         .handle = number(options.volume, 0, 100, "0 to 100")},
        {.name = "--fit",
         .value = "whole|smooth",
         .help = "window: the picture at whole multiples of 640x480 with borders (the "
                 "default), or as large as fits at 4:3",
         .handle =
             [&options, bad](const Use& use) {
                 if (use.value != "whole" && use.value != "smooth")
                     return bad(use, "whole or smooth");
                 options.smooth = use.value == "smooth";
                 return std::string();
             }},
        {.letter = "-C",
         .value = "DIR",
         .help = "run the program with DIR as its current folder",
         .handle =
             [&options](const Use& use) {
                 if (const std::string why = unusableFolder(use.value); !why.empty())
                     return use.option + " " + use.value + ": " + why;
                 options.directory = use.value;
                 return std::string();
             }},
        {.name = "--stats",
         .help = "at the end, print frame and timing figures",
         .handle = sets(options.stats)},
        {.name = "--help",
         .letter = "-h",
         .help = "print this help and exit",
         .handle = sets(options.help)},
        {.name = "--version",
         .help = "print the version and exit",
         .handle = sets(options.version)},
    };
}

} // namespace

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    std::vector<std::string> headlessOnly;
    const std::vector<commandline::Option> table = optionTable(options, headlessOnly);
    if (const auto problem =
            commandline::parse(table, std::span(args).subspan(std::min<size_t>(args.size(), 1)))) {
        error = commandline::describe(*problem);
        if (problem->kind == commandline::Problem::UnknownOption) error += " (try --help)";
        return false;
    }
    if (options.help || options.version) return true;
    if (!options.headless && !headlessOnly.empty()) {
        error = headlessOnly.front() + " needs --headless";
        return false;
    }
    return true;
}

std::string usageText() {
    Options unused;
    std::vector<std::string> unusedNotes;
    return R"(Usage: vellorum [OPTIONS]
A photo report of a demo-party weekend, on a stand-in PC of its own.

With no options it opens a window and plays the music. In the window:
Alt+Enter or F11 toggles full screen, F12 saves the picture as a PNG file in
the current folder, Pause stops and goes on, F8 turns the sound off and on,
F9 and F10 (or the keyboard's volume keys) turn it down and up, F7 switches
between the two ways of --fit.

)" + commandline::usage(optionTable(unused, unusedNotes)) +
           R"(
Key script: tokens separated by white space, used in order ('#' starts a
comment up to the line's end), at most 16 MiB.
  KEY          type KEY when the program next looks for a key and none waits
  now:KEY      type KEY at the next frame, whether or not the program waits
  wait:N       let N frames pass (counted from the use of the token before);
               N from 0 to 18446744073709551615
  shot:NAME    write the next frame as NAME.png
Key names: Esc Enter Space Tab Backspace Up Down Left Right Minus Equals
KpMinus KpPlus KpEnter Kp0..Kp9 0..9 A..Z F1..F12, each also with Shift+.

Exit status: the program's own when it ends, and 0 when the window is closed;
3 when the key script is used up or --max-frames is reached first; 2 for a
bad option, value or script token; 1 when the host fails (no display: try
--headless); 130 after SIGINT (Ctrl+C), 143 after SIGTERM. Without a sound
device the window goes on silently and says so in one line.
)";
}

} // namespace host
