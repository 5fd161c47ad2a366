#include "host/options.h"
#include "platform/machine.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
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

} // namespace

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    std::vector<std::string> headlessOnly; // given, but meaningless in a window
    for (size_t i = 1; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        bool hasInlineValue = false;
        if (option.starts_with("--")) {
            size_t equals = option.find('=');
            if (equals != std::string::npos) {
                value = option.substr(equals + 1);
                option.resize(equals);
                hasInlineValue = true;
            }
        }
        auto takeValue = [&]() -> bool {
            if (hasInlineValue) return true;
            if (i + 1 >= args.size()) {
                error = option + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto bad = [&](const std::string& what) {
            error = "bad value '" + value + "' for " + option + ": " + what;
            return false;
        };
        auto noValue = [&]() {
            if (!hasInlineValue) return true;
            error = option + " takes no value";
            return false;
        };

        if (option == "--headless") {
            if (!noValue()) return false;
            options.headless = true;
        } else if (option == "--keys" || option == "--keys-file") {
            // The tokens themselves, unless told to read a file: a file
            // that happens to be called "Enter" must not change a run.
            if (!takeValue()) return false;
            const bool fromFile = option == "--keys-file" || value.starts_with("@");
            std::string text;
            if (fromFile) {
                const std::string file = option == "--keys-file" ? value : value.substr(1);
                if (file.empty()) return bad("a file name is needed, or - for standard input");
                if (!readKeyScriptFile(file, text, error)) return false;
            }
            if (!parseKeyScript(fromFile ? std::string_view(text) : std::string_view(value),
                                options.script, error))
                return false;
            headlessOnly.push_back(option);
        } else if (option == "--frames" || option == "--shots") {
            if (!takeValue()) return false;
            if (value.empty()) return bad("a folder is needed");
            (option == "--frames" ? options.framesDir : options.shotsDir) = value;
            headlessOnly.push_back(option);
        } else if (option == "--wav") {
            if (!takeValue()) return false;
            if (value.empty()) return bad("a file name is needed");
            options.wavPath = value;
            headlessOnly.push_back(option);
        } else if (option == "--frame-times") {
            if (!takeValue()) return false;
            if (value.empty()) return bad("a file name is needed");
            options.frameTimesPath = value;
            headlessOnly.push_back(option);
        } else if (option == "--end-shot") {
            if (!takeValue()) return false;
            if (value.empty()) return bad("a file name is needed");
            options.endShotPath = value;
            headlessOnly.push_back(option);
        } else if (option == "--max-frames") {
            if (!takeValue()) return false;
            uint64_t frames = 0;
            if (!parseUnsigned(value, frames) || frames == 0)
                return bad("a number of frames from 1 is needed");
            options.maxFrames = frames;
            headlessOnly.push_back(option);
        } else if (option == "--gus-port") {
            if (!takeValue()) return false;
            if (!parseGusPort(value, options.gusPort))
                return bad("any, or 220 to 290 (hex, in steps of 10)");
        } else if (option == "--no-sound") {
            if (!noValue()) return false;
            options.noSound = true;
        } else if (option == "--fullscreen") {
            if (!noValue()) return false;
            options.fullscreen = true;
        } else if (option == "--scale") {
            if (!takeValue()) return false;
            uint64_t scale = 0;
            if (!parseUnsigned(value, scale) || scale < 1 || scale > 8) return bad("1 to 8");
            options.scale = static_cast<int>(scale);
        } else if (option == "--fit") {
            if (!takeValue()) return false;
            if (value != "whole" && value != "smooth") return bad("whole or smooth");
            options.smooth = value == "smooth";
        } else if (option == "--volume") {
            if (!takeValue()) return false;
            uint64_t volume = 0;
            if (!parseUnsigned(value, volume) || volume > 100) return bad("0 to 100");
            options.volume = static_cast<int>(volume);
        } else if (option == "-C") {
            if (!takeValue()) return false;
            if (const std::string why = unusableFolder(value); !why.empty()) {
                error = "-C " + value + ": " + why;
                return false;
            }
            options.directory = value;
        } else if (option == "--stats") {
            if (!noValue()) return false;
            options.stats = true;
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else {
            error = "unknown option '" + args[i] + "' (try --help)";
            return false;
        }
    }
    if (options.help || options.version) return true;
    if (!options.headless && !headlessOnly.empty()) {
        error = headlessOnly.front() + " needs --headless";
        return false;
    }
    return true;
}

std::string usageText() {
    return R"(Usage: vellorum [OPTIONS]
A photo report of a demo-party weekend, on a stand-in PC of its own.

With no options it opens a window and plays the music. In the window:
Alt+Enter or F11 toggles full screen, F12 saves the picture as a PNG file in
the current folder, Pause stops and goes on, F8 turns the sound off and on,
F9 and F10 (or the keyboard's volume keys) turn it down and up, F7 switches
between the two ways of --fit.

  --headless          no window and no sound device; time runs as fast as it can
  --keys TOKENS       headless: the keys to type, as a key script
  --keys-file FILE    headless: the key script in FILE (- for standard input);
                      --keys @FILE is the same
  --frames DIR        headless: write every frame as DIR/NNNNNN.png
  --shots DIR         headless: where shot:NAME writes (default: the --frames
                      folder, else the current one)
  --wav FILE          headless: write the sound, 44100 Hz 16-bit stereo
  --max-frames N      headless: stop after N frames
  --frame-times FILE  headless: write "FRAME PICOSECONDS" a line, each frame's
                      start in virtual time, and "end PICOSECONDS" last
  --end-shot FILE     headless: when the run ends, write the picture left on
                      the screen (the exit screen) as FILE
  --gus-port PORT     where the sound card answers: any, or 220..290 (hex)
  --no-sound          window: open no sound device
  --fullscreen        window: start in full screen
  --scale N           window: start at N times 640x480 (at most what the
                      desktop holds)
  --volume N          window: the sound's level, 0 to 100 (default 100)
  --fit whole|smooth  window: the picture at whole multiples of 640x480 with
                      borders (the default), or as large as fits at 4:3
  -C DIR              run the program with DIR as its current folder
  --stats             at the end, print frame and timing figures
  --help, --version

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
