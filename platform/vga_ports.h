// The VGA's I/O ports and the register indexes the program writes, by name,
// and the Map Mask write that every drawing routine begins with. The adapter
// model decodes its ports by these names too.
#pragma once
#include <cstdint>

#include "platform/vga.h"

namespace vga {

inline constexpr uint16_t AttributePort = 0x3C0;     // index and data, by flip-flop
inline constexpr uint16_t AttributeDataRead = 0x3C1; // the register the index selects
inline constexpr uint16_t MiscOutputPort = 0x3C2;    // write; a read gives Input Status #0
inline constexpr uint16_t InputStatus0 = 0x3C2;
inline constexpr uint16_t VideoSubsystemEnable = 0x3C3;
inline constexpr uint16_t SequencerIndex = 0x3C4;
inline constexpr uint16_t SequencerData = 0x3C5;
inline constexpr uint16_t DacMask = 0x3C6;      // PEL Mask
inline constexpr uint16_t DacReadIndex = 0x3C7; // write; a read gives the DAC State
inline constexpr uint16_t DacWriteIndex = 0x3C8;
inline constexpr uint16_t DacData = 0x3C9;
inline constexpr uint16_t FeatureControlRead = 0x3CA;
inline constexpr uint16_t MiscOutputRead = 0x3CC;
inline constexpr uint16_t GraphicsIndex = 0x3CE;
inline constexpr uint16_t GraphicsData = 0x3CF;
// The CRT Controller and Input Status #1 answer at 3Dxh in colour, at 3Bxh in
// monochrome (Miscellaneous Output bit 0). A write to Input Status #1's port
// goes to the Feature Control register.
inline constexpr uint16_t CrtcIndex = 0x3D4;
inline constexpr uint16_t CrtcData = 0x3D5;
inline constexpr uint16_t InputStatus1 = 0x3DA;
inline constexpr uint16_t MonoCrtcIndex = 0x3B4;
inline constexpr uint16_t MonoCrtcData = 0x3B5;
inline constexpr uint16_t MonoInputStatus1 = 0x3BA;

inline constexpr uint8_t SeqClockingMode = 0x01;
inline constexpr uint8_t SeqMapMask = 0x02;
inline constexpr uint8_t ScreenDisableBit = 0x20; // in Clocking Mode

// Sequencer Map Mask: the planes that the next stores reach.
inline void setMapMask(uint8_t planes) {
    outw(SequencerIndex, static_cast<uint16_t>(planes << 8 | SeqMapMask));
}

} // namespace vga
