// A small program for the host tests: mode 12h, its own colours, a pattern of
// blocks and dotted lines, and a band drawn for every key it reads, so that
// frames show which keys arrived. Esc ends it with exit code 7 after a line
// of box characters on the text screen.
#pragma once
#include <cstdint>
#include <vector>

namespace pattern {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr uint8_t ExitCode = 7;

struct KeyLog {
    int count = 0;
    uint16_t keys[64] = {};
    uint64_t frames[64] = {}; // machine frame when the key was read
};
extern KeyLog keyLog;

void load();
// Blocks in bios::waitKey for every key.
void waitingEntry();
// Polls bios::keyWaiting once a retrace and takes the key when one waits.
void pollingEntry();
// As pollingEntry, with colour 5 a new shade at every retrace: every row
// but the dotted ones changes from each frame to the next.
void cyclingEntry();

// The picture after these keys were read (only the bands of the first 10 show).
std::vector<uint32_t> expectedPicture(const std::vector<uint16_t>& keys);

// The console text the program prints on Esc, as UTF-8.
extern const char* const GoodbyeUtf8;

} // namespace pattern
