// The command line of vellorum. Parsing is kept apart from running so that
// tests can check every option and every bad value without starting a host.
#pragma once
#include "host/key_script.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Options {
    bool headless = false;
    KeyScript script;            // --keys, --keys-file
    std::string framesDir;       // --frames
    std::string shotsDir;        // --shots; empty: the frames folder, else "."
    std::string wavPath;         // --wav
    std::string frameTimesPath;  // --frame-times: each frame's start in virtual time (the recorder)
    std::string endShotPath;     // --end-shot: the picture left on the screen when the run ends
    uint64_t maxFrames = 0;      // --max-frames; 0: no limit
    int gusPort = 0;             // --gus-port; 0: any
    bool noSound = false;        // --no-sound
    bool fullscreen = false;     // --fullscreen
    int scale = 0;               // --scale; 0: the largest whole scale the desktop holds
    int volume = 100;            // --volume, 0..100
    bool smooth = false;         // --fit smooth; else whole multiples with borders
    std::string directory = "."; // -C
    bool stats = false;          // --stats
    bool help = false;
    bool version = false;
};

// Exit statuses of the whole run.
enum ExitStatus : int {
    ExitHostFailed = 1,
    ExitBadUsage = 2,
    ExitStopped = 3, // the script was used up or --max-frames was reached
};

// Fills `options` from the arguments (argv[0] is skipped). On a bad option or
// value returns false with a message that names it.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

std::string usageText();

} // namespace host
