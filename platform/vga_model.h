// The VGA adapter model behind namespace vga: register files, the four planes,
// the DAC, beam timing derived from the CRTC/Sequencer/Misc registers, and the
// scanout that turns registers and memory into a Picture. Tests reach its
// state through the accessors here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vga_registers.h"

namespace platform {

class Machine;
struct Picture;

// One port access, as recorded when a log is attached to the adapter.
struct PortAccess {
    uint16_t port;
    uint8_t value;
    bool read; // false: OUT, true: IN (only recorded when asked for)
    bool operator==(const PortAccess&) const = default;
};

// What the registers make of the screen at the moment.
enum class ScreenLayout {
    Text,         // attribute/character cells, glyphs from plane 2
    Planar16,     // 16 colours, one bit per plane per pixel (mode 12h)
    Chained256,   // 256 colours, chain-4 addressing (plain mode 13h)
    Unchained256, // 256 colours, byte addressing over the four planes
};

struct ScreenGeometry {
    ScreenLayout layout;
    int width;  // of the picture the scanout produces
    int height; // rows in the picture (line doubling undone in graphics)
    int scanLinesPerRow;
};

// Frame timing as the registers give it.
struct BeamTiming {
    int64_t dotClockHz;
    int dotsPerChar;
    int charsPerLine;  // horizontal total
    int displayChars;  // horizontal display end + 1
    int linesPerFrame; // vertical total
    int displayLines;  // vertical display end + 1
    int retraceStartLine;
    int retraceLines;
    int64_t framePeriodPs;
    int64_t retraceOffsetPs; // from the first displayed line to the retrace start
    bool operator==(const BeamTiming&) const = default;
};

class Vga {
  public:
    static constexpr uint32_t PlaneSize = 0x10000;

    explicit Vga(Machine& machine);
    ~Vga();
    Vga(const Vga&) = delete;
    Vga& operator=(const Vga&) = delete;

    // Power-on: registers and memory zero, time 0. The BIOS then sets mode 03h.
    void reset();
    // Makes this adapter the target of the inline stores in vga.h.
    void activate();
    void deactivate();

    // Port I/O.
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);

    // A CPU store into the A0000h..BFFFFh range, decoded as the Graphics
    // Controller's memory map, the Sequencer's Memory Mode and Map Mask say.
    void writeMemory(uint32_t address, uint8_t value);
    void fill(uint16_t offset, uint8_t value, uint32_t count);
    void fillWords(uint16_t offset, uint16_t word, uint32_t count);
    void copy(uint16_t offset, const uint8_t* source, uint32_t count);

    // Beam time (picoseconds since power-on).
    int64_t now() const { return now_; }
    void advanceTo(int64_t picoseconds); // fires every retrace start on the way
    void advanceBy(int64_t picoseconds) { advanceTo(now_ + picoseconds); }
    void waitRetraceStart();
    void waitDisplayActive();
    const BeamTiming& timing() const { return timing_; }
    double refreshRate() const;
    bool inVerticalRetrace() const;
    bool displayDisabled() const;
    uint64_t frames() const { return frames_; } // retrace starts since power-on

    // Scanout at the current moment with the latched start address.
    void scanout(Picture& picture, uint64_t frame);
    ScreenGeometry geometry() const;
    // Memory, DAC or display registers changed since the last scanout, or the
    // text blink phase moved on.
    bool pictureChanged(uint64_t frame) const;

    // Register loads that the BIOS makes without going through the ports
    // (they neither obey write protection nor appear in a port log).
    void loadMisc(uint8_t value);
    void loadSequencer(const uint8_t* values, int count);
    void loadCrtc(const uint8_t* values, int count);
    void loadGraphics(const uint8_t* values, int count);
    void loadAttributes(const uint8_t* values, int count);
    void loadDac(int first, const uint8_t (*rgb)[3], int count);
    void loadPelMask(uint8_t value) {
        dac_.pelMask = value;
        touched_ = true;
    }
    void loadCrtcRegister(int index, uint8_t value) {
        crtc_.r[index & 0x1F] = value;
        touched_ = true;
    }
    void touch() { touched_ = true; }
    void setAttributeIndex(uint8_t value) {
        attr_.index = value & vgareg::Attributes::AddressRegisterBits;
        attr_.expectsData = false;
    }
    uint8_t* planeData(int plane) { return planes_[plane & 3]; }

    // Introspection.
    const uint8_t* plane(int k) const { return planes_[k & 3]; }
    uint8_t planeByte(int k, uint16_t offset) const { return planes_[k & 3][offset]; }
    uint8_t sequencer(int index) const { return seq_.r[index & 7]; }
    uint8_t sequencerIndex() const { return seq_.index; }
    uint8_t crtc(int index) const { return crtc_.r[index & 0x1F]; }
    uint8_t graphics(int index) const { return gc_.r[index & 0x0F]; }
    uint8_t attribute(int index) const { return attr_.r[index & 0x1F]; }
    uint8_t attributeIndex() const { return attr_.index; } // with bit 5, the palette address source
    bool attributeExpectsData() const { return attr_.expectsData; }
    std::array<uint8_t, 3> dacEntry(int index) const {
        const uint8_t* e = dac_.entries[index & 0xFF];
        return {e[0], e[1], e[2]};
    }
    uint8_t dacWriteIndex() const { return dac_.writeIndex; }
    uint8_t pelMask() const { return dac_.pelMask; }
    uint16_t startAddress() const { return crtc_.startAddress(); }
    uint16_t latchedStartAddress() const { return latchedStart_; }

    // Records every OUT (and, with includeReads, every IN) into a caller-owned
    // log until detached with nullptr.
    void setPortLog(std::vector<PortAccess>* log, bool includeReads = false) {
        portLog_ = log;
        logReads_ = includeReads;
    }

  private:
    struct ScanSetup;
    void scanoutText(const ScanSetup& s, uint64_t frame) const;
    void scanoutPlanar16(const ScanSetup& s) const;
    void scanout256(const ScanSetup& s) const;
    uint32_t dacColour(int index) const; // 0x00RRGGBB of a DAC entry through the PEL mask

    void writeSequencer(uint8_t value);
    void writeCrtc(uint8_t value);
    void writeGraphics(uint8_t value);
    void writeAttribute(uint8_t value);
    void writeDac(uint8_t value);
    uint8_t readStatus();
    void writePlanes(uint16_t offset, uint8_t value, uint8_t planeMask);
    void refreshWritePath();
    void retargetWrites(); // after a Map Mask change alone
    void retime();
    BeamTiming computeTiming() const;
    void retraceStarted();
    void noteMemoryWrite();
    void clearTouched();
    void installWritePath();
    int64_t dotToTime(int64_t dot) const;
    int64_t beamDot() const;

    Machine& machine_;
    alignas(64) uint8_t planes_[4][PlaneSize];
    uint8_t latch_[4] = {};
    uint8_t* writeTargets_[4] = {};
    int writeTargetCount_ = -1; // planes a plain store reaches; -1: the general path
    bool plainStores_ = false;  // the registers let a store reach the planes unchanged

    vgareg::MiscOutput misc_;
    vgareg::Sequencer seq_;
    vgareg::Crtc crtc_;
    vgareg::Graphics gc_;
    vgareg::Attributes attr_;
    vgareg::Dac dac_;
    uint8_t featureControl_ = 0;
    uint8_t subsystemEnable_ = 1;

    uint16_t latchedStart_ = 0;
    bool touched_ = true;
    uint64_t shownBlinkPhase_ = ~0ull;
    bool active_ = false;

    int64_t now_ = 0;
    int64_t frameOrigin_ = 0; // time of the first dot of the current frame
    int64_t nextRetrace_ = 0;
    uint64_t frames_ = 0;
    BeamTiming timing_{};

    std::vector<PortAccess>* portLog_ = nullptr;
    bool logReads_ = false;
};

} // namespace platform
