// The VGA's I/O ports and the register indexes the program writes, by name,
// and the Map Mask write that every drawing routine begins with.
#pragma once
#include <cstdint>

#include "platform/vga.h"

namespace vga {

inline constexpr uint16_t AttributePort = 0x3C0; // index and data, by flip-flop
inline constexpr uint16_t MiscOutputPort = 0x3C2;
inline constexpr uint16_t SequencerIndex = 0x3C4;
inline constexpr uint16_t SequencerData = 0x3C5;
inline constexpr uint16_t DacWriteIndex = 0x3C8;
inline constexpr uint16_t DacData = 0x3C9;
inline constexpr uint16_t CrtcIndex = 0x3D4;
inline constexpr uint16_t CrtcData = 0x3D5;
inline constexpr uint16_t InputStatus1 = 0x3DA;

inline constexpr uint8_t SeqClockingMode = 0x01;
inline constexpr uint8_t SeqMapMask = 0x02;
inline constexpr uint8_t ScreenDisableBit = 0x20; // in Clocking Mode

// Sequencer Map Mask: the planes that the next stores reach.
inline void setMapMask(uint8_t planes) {
    outw(SequencerIndex, static_cast<uint16_t>(planes << 8 | SeqMapMask));
}

} // namespace vga
