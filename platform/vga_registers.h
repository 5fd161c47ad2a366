// The VGA's register groups as the adapter model holds them: each group's
// registers by index, and every bit field the model acts on by name. The
// names are the register and bit names of the VGA documentation (IBM's VGA
// reference and the register summaries that follow it); the comment by each
// field gives its register, index and bits.
#pragma once
#include <cstdint>

namespace platform::vgareg {

// ---- Miscellaneous Output Register (write 3C2h, read 3CCh) ---------------
struct MiscOutput {
    uint8_t value = 0;
    // Bit 0, I/OAS (Input/Output Address Select): 1 puts the CRT Controller
    // and Input Status #1 at 3Dxh (colour), 0 at 3Bxh (monochrome).
    constexpr bool colourAddresses() const { return value & 0x01; }
    // Bits 3-2, Clock Select: 0 the 25.175 MHz crystal, 1 the 28.322 MHz one.
    constexpr int clockSelect() const { return (value >> 2) & 0x03; }
};

// ---- Sequencer Registers (index 3C4h, data 3C5h) ---------------------------
enum SequencerRegister : uint8_t {
    Reset = 0x00,
    ClockingMode = 0x01,
    MapMask = 0x02,
    CharacterMapSelect = 0x03,
    SequencerMemoryMode = 0x04,
};

struct Sequencer {
    static constexpr int Count = 5; // indexes above answer FFh and ignore writes
    uint8_t index = 0;
    uint8_t r[8] = {};

    // Reset Register (00h) bits 0 and 1, AR (Asynchronous Reset) and SR
    // (Synchronous Reset): both 1 while the sequencer runs.
    constexpr bool running() const { return (r[Reset] & 0x03) == 0x03; }
    // Clocking Mode Register (01h) bit 0, 9/8DM (9/8 Dot Mode): 1 for
    // character clocks 8 dots wide, 0 for 9.
    constexpr int dotsPerCharacter() const { return (r[ClockingMode] & 0x01) ? 8 : 9; }
    // Clocking Mode bit 3, DCR (Dot Clock Rate): 1 divides the master clock by two.
    constexpr bool dotClockHalved() const { return r[ClockingMode] & 0x08; }
    // Clocking Mode bit 5, SD (Screen Disable): 1 turns the display off.
    constexpr bool screenDisabled() const { return r[ClockingMode] & 0x20; }
    // Map Mask Register (02h) bits 3-0, Memory Plane Write Enable.
    constexpr uint8_t planeWriteEnable() const { return r[MapMask] & 0x0F; }
    // Character Map Select Register (03h): bits 5, 3-2 Character Set A
    // Select (attribute bit 3 set), bits 4, 1-0 Character Set B Select.
    constexpr int characterSetA() const {
        return ((r[CharacterMapSelect] >> 2) & 0x03) | ((r[CharacterMapSelect] >> 3) & 0x04);
    }
    constexpr int characterSetB() const {
        return (r[CharacterMapSelect] & 0x03) | ((r[CharacterMapSelect] >> 2) & 0x04);
    }
    // Sequencer Memory Mode Register (04h) bit 3, Chain 4: the two low
    // address bits select the plane.
    constexpr bool chain4() const { return r[SequencerMemoryMode] & 0x08; }
    // Memory Mode bit 2, O/E Dis. (Odd/Even Host Memory Write Addressing
    // Disable): 0 sends even addresses to planes 0 and 2, odd ones to 1 and 3.
    constexpr bool oddEvenDisabled() const { return r[SequencerMemoryMode] & 0x04; }
};

// ---- CRT Controller Registers (index 3D4h/3B4h, data 3D5h/3B5h) ------------
enum CrtcRegister : uint8_t {
    HorizontalTotal = 0x00,
    EndHorizontalDisplay = 0x01,
    VerticalTotal = 0x06,
    Overflow = 0x07,
    MaximumScanLine = 0x09,
    CursorStart = 0x0A,
    CursorEnd = 0x0B,
    StartAddressHigh = 0x0C,
    StartAddressLow = 0x0D,
    CursorLocationHigh = 0x0E,
    CursorLocationLow = 0x0F,
    VerticalRetraceStart = 0x10,
    VerticalRetraceEnd = 0x11,
    VerticalDisplayEnd = 0x12,
    Offset = 0x13,
    UnderlineLocation = 0x14,
    CrtcModeControl = 0x17,
    LineCompare = 0x18,
};

struct Crtc {
    static constexpr int Count = 0x19;
    uint8_t index = 0;
    uint8_t r[32] = {};

    // Horizontal Total Register (00h): character clocks per line, less 5.
    constexpr int charactersPerLine() const { return r[HorizontalTotal] + 5; }
    // End Horizontal Display Register (01h): displayed character clocks, less 1.
    constexpr int displayCharacters() const { return r[EndHorizontalDisplay] + 1; }
    // Vertical Total (06h) with Overflow Register (07h) bit 0 (VT8) and bit 5 (VT9).
    constexpr int verticalTotal() const {
        return r[VerticalTotal] | (r[Overflow] & 0x01) << 8 | (r[Overflow] & 0x20) << 4;
    }
    // Vertical Display End (12h) with Overflow bit 1 (VDE8) and bit 6 (VDE9).
    constexpr int verticalDisplayEnd() const {
        return r[VerticalDisplayEnd] | (r[Overflow] & 0x02) << 7 | (r[Overflow] & 0x40) << 3;
    }
    // Vertical Retrace Start (10h) with Overflow bit 2 (VRS8) and bit 7 (VRS9).
    constexpr int verticalRetraceStart() const {
        return r[VerticalRetraceStart] | (r[Overflow] & 0x04) << 6 | (r[Overflow] & 0x80) << 2;
    }
    // Vertical Retrace End Register (11h) bits 3-0, Vertical Retrace End:
    // the retrace ends when the line counter's low four bits match them.
    constexpr int verticalRetraceEnd() const { return r[VerticalRetraceEnd] & 0x0F; }
    // The lines the retrace lasts: it ends at the first line whose low four
    // bits match Vertical Retrace End, 16 lines on when they match at once.
    constexpr int verticalRetraceLines() const {
        const int lines = (verticalRetraceEnd() - verticalRetraceStart()) & 0x0F;
        return lines == 0 ? 16 : lines;
    }
    // Vertical Retrace End bit 7, Protect (CR0-7 Write Protect): registers
    // 00h..07h take no writes, but for the line compare bit of 07h.
    constexpr bool protectedTiming() const { return r[VerticalRetraceEnd] & 0x80; }
    static constexpr uint8_t OverflowLineCompare8 = 0x10; // Overflow bit 4, LC8
    // Line Compare (18h) with Overflow bit 4 (LC8) and Maximum Scan Line bit 6 (LC9).
    constexpr int lineCompare() const {
        return r[LineCompare] | (r[Overflow] & 0x10) << 4 | (r[MaximumScanLine] & 0x40) << 3;
    }
    // Maximum Scan Line Register (09h) bits 4-0: scan lines per character row, less 1.
    constexpr int maximumScanLine() const { return r[MaximumScanLine] & 0x1F; }
    // Maximum Scan Line bit 7, SD (Scan Doubling): every scan line shown twice.
    constexpr bool scanDoubling() const { return r[MaximumScanLine] & 0x80; }
    // Cursor Start Register (0Ah) bit 5, CD (Cursor Disable), bits 4-0 Cursor Scan Line Start.
    constexpr bool cursorDisabled() const { return r[CursorStart] & 0x20; }
    constexpr int cursorScanLineStart() const { return r[CursorStart] & 0x1F; }
    // Cursor End Register (0Bh) bits 4-0, Cursor Scan Line End.
    constexpr int cursorScanLineEnd() const { return r[CursorEnd] & 0x1F; }
    // Start Address High (0Ch) and Low (0Dh).
    constexpr uint16_t startAddress() const {
        return static_cast<uint16_t>(r[StartAddressHigh] << 8 | r[StartAddressLow]);
    }
    // Cursor Location High (0Eh) and Low (0Fh).
    constexpr uint16_t cursorLocation() const {
        return static_cast<uint16_t>(r[CursorLocationHigh] << 8 | r[CursorLocationLow]);
    }
    // Offset Register (13h): half the address advance from one row to the next.
    constexpr int offset() const { return r[Offset]; }
    // Underline Location Register (14h) bit 6, DW (Double-Word Addressing).
    constexpr bool doubleWordAddressing() const { return r[UnderlineLocation] & 0x40; }
    // Underline Location bits 4-0: the scan line of the underline.
    constexpr int underlineLocation() const { return r[UnderlineLocation] & 0x1F; }
    // CRTC Mode Control Register (17h) bit 6, Word/Byte Mode: 1 byte mode.
    constexpr bool byteMode() const { return r[CrtcModeControl] & 0x40; }
    // CRTC Mode Control bit 5, AW (Address Wrap Select): in word mode, which
    // counter bit becomes address bit 0 (bit 15 when set, else bit 13).
    constexpr int addressWrapBit() const { return (r[CrtcModeControl] & 0x20) ? 15 : 13; }

    // The indexes whose writes change the frame timing or the beam status bits.
    static constexpr bool affectsTiming(int i) {
        return i <= Overflow || i == VerticalRetraceStart || i == VerticalRetraceEnd ||
               i == VerticalDisplayEnd;
    }
};

// ---- Graphics Controller Registers (index 3CEh, data 3CFh) -----------------
enum GraphicsRegister : uint8_t {
    SetReset = 0x00,
    EnableSetReset = 0x01,
    DataRotate = 0x03,
    GraphicsMode = 0x05,
    MiscellaneousGraphics = 0x06,
    BitMask = 0x08,
};

struct Graphics {
    static constexpr int Count = 9;
    uint8_t index = 0;
    uint8_t r[16] = {};

    // Set/Reset Register (00h) bits 3-0, and Enable Set/Reset (01h) bits 3-0.
    constexpr uint8_t setReset() const { return r[SetReset]; }
    constexpr uint8_t enableSetReset() const { return r[EnableSetReset]; }
    // Data Rotate Register (03h) bits 2-0, Rotate Count, and bits 4-3,
    // Logical Operation (0 none, 1 AND, 2 OR, 3 XOR with the latches).
    constexpr int rotateCount() const { return r[DataRotate] & 0x07; }
    constexpr int logicalOperation() const { return (r[DataRotate] >> 3) & 0x03; }
    // Graphics Mode Register (05h) bits 1-0, Write Mode.
    constexpr int writeMode() const { return r[GraphicsMode] & 0x03; }
    // Miscellaneous Graphics Register (06h) bits 3-2, Memory Map Select:
    // 0 A0000h-BFFFFh, 1 A0000h-AFFFFh, 2 B0000h-B7FFFh, 3 B8000h-BFFFFh.
    constexpr int memoryMapSelect() const { return (r[MiscellaneousGraphics] >> 2) & 0x03; }
    // The CPU addresses that map, as [first, end), for the current select.
    struct MemoryWindow {
        uint32_t first;
        uint32_t end;
    };
    constexpr MemoryWindow memoryWindow() const {
        constexpr MemoryWindow windows[4] = {
            {0xA0000, 0xC0000}, {0xA0000, 0xB0000}, {0xB0000, 0xB8000}, {0xB8000, 0xC0000}};
        return windows[memoryMapSelect()];
    }
    // Bit Mask Register (08h).
    constexpr uint8_t bitMask() const { return r[BitMask]; }
    // Write mode 0 with no set/reset, no rotation or logical operation and
    // every bit enabled: a store replaces the byte in each enabled plane.
    constexpr bool plainWrites() const {
        return writeMode() == 0 && r[EnableSetReset] == 0 && r[DataRotate] == 0 &&
               r[BitMask] == 0xFF;
    }
    // The writes to these two change what the picture shows.
    static constexpr bool affectsPicture(int i) {
        return i == GraphicsMode || i == MiscellaneousGraphics;
    }
};

// ---- Attribute Controller Registers (3C0h index and data, 3C1h read) -------
enum AttributeRegister : uint8_t {
    Palette0 = 0x00, // 00h..0Fh: the sixteen Palette Registers
    AttributeModeControl = 0x10,
    OverscanColor = 0x11,
    ColorPlaneEnable = 0x12,
    ColorSelect = 0x14,
};

struct Attributes {
    static constexpr int Count = 0x15;
    // Attribute Address Register: bits 4-0 Attribute Address, bit 5 PAS
    // (Palette Address Source).
    uint8_t index = 0;
    bool expectsData = false; // the flip-flop: true when the next 3C0h write is data
    uint8_t r[32] = {};

    static constexpr uint8_t PaletteAddressSource = 0x20;
    static constexpr uint8_t AddressRegisterBits = 0x3F; // bits 7-6 are not kept
    constexpr int address() const { return index & 0x1F; }
    // PAS 1: the palette registers feed the display and are locked; 0: they
    // may be loaded, and the screen shows the overscan colour alone.
    constexpr bool paletteInUse() const { return index & PaletteAddressSource; }

    // Palette Registers (00h..0Fh) bits 5-0: the colour a 4-bit pixel value
    // stands for. Bits 3-0 alone are used where Color Select or the other
    // pixel of an 8-bit colour gives the bits above them.
    static constexpr uint8_t PaletteBits = 0x3F;
    static constexpr uint8_t PaletteLowBits = 0x0F;
    constexpr uint8_t palette(int i) const { return r[i & 0x0F]; }
    // Attribute Mode Control Register (10h) bit 0, ATGE (Attribute
    // Controller Graphics Enable): graphics, not text.
    constexpr bool graphics() const { return r[AttributeModeControl] & 0x01; }
    // Mode Control bit 2, LGE (Line Graphics Enable): characters C0h..DFh
    // carry their eighth column into the ninth.
    constexpr bool lineGraphics() const { return r[AttributeModeControl] & 0x04; }
    // Mode Control bit 3, Blink Enable: attribute bit 7 blinks, not intensity.
    constexpr bool blinkEnabled() const { return r[AttributeModeControl] & 0x08; }
    // Mode Control bit 6, 8BIT (8-bit Color Enable): two 4-bit pixels make one 256-colour one.
    constexpr bool eightBitColour() const { return r[AttributeModeControl] & 0x40; }
    // Mode Control bit 7, P54S (Palette Bits 5-4 Select): colour bits 5-4
    // come from Color Select bits 1-0.
    constexpr bool paletteBits54Select() const { return r[AttributeModeControl] & 0x80; }
    // Overscan Color Register (11h).
    constexpr uint8_t overscanColour() const { return r[OverscanColor]; }
    // Color Plane Enable Register (12h) bits 3-0.
    constexpr uint8_t colourPlaneEnable() const { return r[ColorPlaneEnable] & 0x0F; }
    // Color Select Register (14h) bits 1-0 (colour bits 5-4) and bits 3-2 (colour bits 7-6).
    constexpr uint8_t colourSelect54() const { return r[ColorSelect] & 0x03; }
    constexpr uint8_t colourSelect76() const { return (r[ColorSelect] >> 2) & 0x03; }
};

// ---- DAC (3C6h mask, 3C7h read address and state, 3C8h write address, 3C9h data)
struct Dac {
    static constexpr uint8_t LevelBits = 0x3F; // a level is 6 bits; bits 7-6 of a write are dropped
    // DAC State Register (read 3C7h) bits 1-0: 11b once a read address was
    // written, 00b once a write address was.
    static constexpr uint8_t StateReading = 0x03;
    static constexpr uint8_t StateWriting = 0x00;
    uint8_t entries[256][3] = {}; // 6-bit red, green, blue
    uint8_t writeIndex = 0;       // DAC Address Write Mode Register
    int writeComponent = 0;       // 0 red, 1 green, 2 blue: the next of the three writes
    uint8_t readIndex = 0;        // DAC Address Read Mode Register
    int readComponent = 0;
    bool reading = false;   // DAC State Register: 3 after a read address, 0 after a write one
    uint8_t pelMask = 0xFF; // DAC Mask Register (PEL Mask)
};

// ---- The attribute byte of a text cell (plane 1, beside its character) -----
struct TextAttribute {
    uint8_t value;
    // Bits 3-0: the foreground colour. Bit 3 also selects the font: Character
    // Set A when set, B when clear.
    constexpr uint8_t foreground() const { return value & 0x0F; }
    constexpr bool characterSetA() const { return value & 0x08; }
    // Bits 7-4: the background colour; with Blink Enable, bits 6-4 alone,
    // and bit 7 makes the character blink.
    constexpr uint8_t background() const { return value >> 4; }
    constexpr uint8_t blinkingBackground() const { return (value >> 4) & 0x07; }
    constexpr bool blinks() const { return value & 0x80; }
    // Foreground 001b on background 000b, bits 7 and 3 aside: the attribute
    // that underlines on the underline scan line.
    constexpr bool underlined() const { return (value & 0x77) == 0x01; }
};

// The CPU address of the A000h segment that the program stores to.
inline constexpr uint32_t SegmentA000 = 0xA0000;

// ---- Input Status #1 (read 3DAh/3BAh) and Input Status #0 (read 3C2h) ------
inline constexpr uint8_t DisplayDisabled = 0x01;  // Input Status #1 bit 0, DD
inline constexpr uint8_t VerticalRetrace = 0x08;  // Input Status #1 bit 3, VRetrace
inline constexpr uint8_t CrtInterrupt = 0x80;     // Input Status #0 bit 7, the retrace interrupt
inline constexpr uint8_t VideoSubsystemOn = 0x01; // Video Subsystem Enable (3C3h) bit 0

} // namespace platform::vgareg
