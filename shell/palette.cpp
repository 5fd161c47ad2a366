// The sixteen-colour palette services. Every fade step is written right at
// the start of a vertical retrace, so the DAC changes while the beam is off
// the screen, and a fade lasts a number of frames, not a span of time.
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"

using namespace vga;

uint8_t workingPalette[48];

void waitRetrace() {
    vga::waitRetraceStart();
}

// Each component moves one level per retrace whatever its size, so small ones
// reach black early and the hue shifts on the way; that is the look of it.
void fadeOut(const uint8_t* palette) {
    for (int i = 0; i < 48; ++i)
        workingPalette[i] = palette[i];
    for (;;) {
        waitRetrace();
        bool changed = false;
        vga::out(DacWriteIndex, 0);
        for (uint8_t& level : workingPalette) {
            if (level > 0) {
                --level;
                changed = true;
            }
            vga::out(DacData, level);
        }
        if (!changed) return;
    }
}

// Starts from black, not from the DAC: the caller has the colours black.
void fadeIn(const uint8_t* palette) {
    for (uint8_t& level : workingPalette)
        level = 0;
    for (;;) {
        waitRetrace();
        bool changed = false;
        vga::out(DacWriteIndex, 0);
        for (int i = 0; i < 48; ++i) {
            if (workingPalette[i] != palette[i]) {
                ++workingPalette[i];
                changed = true;
            }
            vga::out(DacData, workingPalette[i]);
        }
        if (!changed) return;
    }
}

// The callers have the screen off or every colour black, so no retrace wait.
void loadPalette16(const uint8_t* palette) {
    vga::in(InputStatus1); // puts the attribute controller's flip-flop on "index"
    for (int n = 15; n >= 0; --n) {
        vga::out(AttributePort, static_cast<uint8_t>(n)); // bit 5 clear while loading
        vga::out(AttributePort, static_cast<uint8_t>(n));
    }
    vga::out(AttributePort, 0x20); // palette back in use
    vga::out(DacWriteIndex, 0);
    for (int i = 0; i < 48; ++i)
        vga::out(DacData, palette[i]);
}

void clearDac() {
    vga::out(DacWriteIndex, 0);
    for (int i = 0; i < 768; ++i)
        vga::out(DacData, 0);
}

void screenOff() {
    vga::out(SequencerIndex, SeqClockingMode);
    const uint8_t value = vga::in(SequencerData);
    vga::out(SequencerData, value | ScreenDisableBit);
}

void screenOn() {
    vga::out(SequencerIndex, SeqClockingMode);
    const uint8_t value = vga::in(SequencerData);
    vga::out(SequencerData, value & static_cast<uint8_t>(~ScreenDisableBit));
}
