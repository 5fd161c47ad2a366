// Port decoding and the register files of the adapter, and CPU stores into
// the planes.
#include <cstring>

#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/vga_model.h"

namespace vga::detail {
FastWrite fastWrite;
}

namespace platform {

namespace {

// Register counts of each file; indices above answer FFh and ignore writes.
constexpr int SequencerCount = 5;
constexpr int CrtcCount = 0x19;
constexpr int GraphicsCount = 9;
constexpr int AttributeCount = 0x15;

// CRTC indices whose writes change the frame timing or the beam status bits.
constexpr bool affectsTiming(int index) {
    return index <= 0x07 || index == 0x10 || index == 0x11 || index == 0x12;
}

} // namespace

Vga::Vga(Machine& machine) : machine_(machine) {
    reset();
}

Vga::~Vga() {
    deactivate();
}

void Vga::reset() {
    std::memset(planes_, 0, sizeof planes_);
    std::memset(latch_, 0, sizeof latch_);
    misc_ = 0;
    std::memset(seq_, 0, sizeof seq_);
    std::memset(crtc_, 0, sizeof crtc_);
    std::memset(gc_, 0, sizeof gc_);
    std::memset(attr_, 0, sizeof attr_);
    std::memset(dac_, 0, sizeof dac_);
    seqIndex_ = crtcIndex_ = gcIndex_ = attrIndex_ = 0;
    attrFlipFlop_ = false;
    dacWriteIndex_ = dacReadIndex_ = 0;
    dacWriteComponent_ = dacReadComponent_ = 0;
    dacReading_ = false;
    pelMask_ = 0xFF;
    featureControl_ = 0;
    subsystemEnable_ = 1;
    latchedStart_ = 0;
    touched_ = true;
    shownBlinkPhase_ = ~0ull;
    now_ = 0;
    frameOrigin_ = 0;
    frames_ = 0;
    timing_ = {};
    retime();
    refreshWritePath();
}

void Vga::activate() {
    active_ = true;
    installWritePath();
}

void Vga::deactivate() {
    if (!active_) return;
    active_ = false;
    vga::detail::fastWrite = {};
}

// After a scanout the inline stores are switched off, so that the first
// store goes through here and marks the picture changed; the stores after
// it go the fast way again.
void Vga::noteMemoryWrite() {
    touched_ = true;
    if (active_ && vga::detail::fastWrite.planeCount < 0 && writeTargetCount_ >= 0)
        installWritePath();
}

void Vga::clearTouched() {
    touched_ = false;
    if (active_) vga::detail::fastWrite = {};
}

// ---- ports ---------------------------------------------------------------

void Vga::out(uint16_t port, uint8_t value) {
    if (portLog_) portLog_->push_back({port, value, false});
    const bool colour = misc_ & 0x01; // CRTC and status at 3Dxh, else 3Bxh
    switch (port) {
    case 0x3C0:
        writeAttribute(value);
        return;
    case 0x3C2:
        misc_ = value;
        touched_ = true;
        retime();
        return;
    case 0x3C3:
        subsystemEnable_ = value & 0x01;
        return;
    case 0x3C4:
        seqIndex_ = value;
        return;
    case 0x3C5:
        writeSequencer(value);
        return;
    case 0x3C6:
        pelMask_ = value;
        touched_ = true;
        return;
    case 0x3C7:
        dacReadIndex_ = value;
        dacReadComponent_ = 0;
        dacReading_ = true;
        return;
    case 0x3C8:
        dacWriteIndex_ = value;
        dacWriteComponent_ = 0;
        dacReading_ = false;
        return;
    case 0x3C9:
        writeDac(value);
        return;
    case 0x3CE:
        gcIndex_ = value;
        return;
    case 0x3CF:
        writeGraphics(value);
        return;
    case 0x3B4:
    case 0x3D4:
        if ((port == 0x3D4) == colour) crtcIndex_ = value;
        return;
    case 0x3B5:
    case 0x3D5:
        if ((port == 0x3D5) == colour) writeCrtc(value);
        return;
    case 0x3BA:
    case 0x3DA:
        if ((port == 0x3DA) == colour) featureControl_ = value;
        return;
    default:
        return; // nothing answers there
    }
}

uint8_t Vga::in(uint16_t port) {
    const bool colour = misc_ & 0x01;
    uint8_t value = 0xFF;
    switch (port) {
    case 0x3C0:
        value = static_cast<uint8_t>(attrIndex_);
        break;
    case 0x3C1:
        value = (attrIndex_ & 0x1F) < AttributeCount ? attr_[attrIndex_ & 0x1F] : 0xFF;
        break;
    case 0x3C2:
        value = inVerticalRetrace() ? 0x80 : 0x00;
        break; // Input Status 0
    case 0x3C3:
        value = subsystemEnable_;
        break;
    case 0x3C4:
        value = seqIndex_;
        break;
    case 0x3C5:
        value = seqIndex_ < SequencerCount ? seq_[seqIndex_] : 0xFF;
        break;
    case 0x3C6:
        value = pelMask_;
        break;
    case 0x3C7:
        value = dacReading_ ? 0x03 : 0x00;
        break;
    case 0x3C8:
        value = dacWriteIndex_;
        break;
    case 0x3C9:
        value = dac_[dacReadIndex_][dacReadComponent_];
        if (++dacReadComponent_ == 3) {
            dacReadComponent_ = 0;
            ++dacReadIndex_;
        }
        break;
    case 0x3CA:
        value = featureControl_;
        break;
    case 0x3CC:
        value = misc_;
        break;
    case 0x3CE:
        value = gcIndex_;
        break;
    case 0x3CF:
        value = gcIndex_ < GraphicsCount ? gc_[gcIndex_] : 0xFF;
        break;
    case 0x3B4:
    case 0x3D4:
        if ((port == 0x3D4) == colour) value = crtcIndex_;
        break;
    case 0x3B5:
    case 0x3D5:
        if ((port == 0x3D5) == colour) value = crtcIndex_ < CrtcCount ? crtc_[crtcIndex_] : 0xFF;
        break;
    case 0x3BA:
    case 0x3DA:
        if ((port == 0x3DA) == colour) value = readStatus();
        break;
    default:
        break;
    }
    if (portLog_ && logReads_) portLog_->push_back({port, value, true});
    return value;
}

uint8_t Vga::readStatus() {
    // An ISA I/O cycle takes about a microsecond: a polling loop sees the beam move.
    advanceBy(1'000'000);
    attrFlipFlop_ = false;
    uint8_t value = 0;
    if (displayDisabled()) value |= 0x01;
    if (inVerticalRetrace()) value |= 0x08;
    return value;
}

void Vga::writeSequencer(uint8_t value) {
    if (seqIndex_ >= SequencerCount) return;
    seq_[seqIndex_] = value;
    switch (seqIndex_) {
    case 0x00:
    case 0x01:
    case 0x03:
        touched_ = true;
        break;
    case 0x02:
        break; // Map Mask: only what later stores reach
    case 0x04:
        touched_ = true;
        break;
    }
    if (seqIndex_ == 0x01) retime();
    if (seqIndex_ == 0x02 || seqIndex_ == 0x04) refreshWritePath();
}

void Vga::writeCrtc(uint8_t value) {
    const int index = crtcIndex_;
    if (index >= CrtcCount) return;
    // Bit 7 of Vertical Retrace End protects 00h..07h, all but the line compare bit of 07h.
    if ((crtc_[0x11] & 0x80) && index <= 0x07) {
        if (index != 0x07) return;
        value = static_cast<uint8_t>((crtc_[0x07] & ~0x10) | (value & 0x10));
    }
    crtc_[index] = value;
    touched_ = true;
    if (affectsTiming(index)) retime();
}

void Vga::writeGraphics(uint8_t value) {
    if (gcIndex_ >= GraphicsCount) return;
    gc_[gcIndex_] = value;
    if (gcIndex_ == 0x05 || gcIndex_ == 0x06) touched_ = true;
    refreshWritePath();
}

void Vga::writeAttribute(uint8_t value) {
    if (!attrFlipFlop_) {
        if ((attrIndex_ ^ value) & 0x20) touched_ = true; // palette source switches the picture
        attrIndex_ = value & 0x3F;
        attrFlipFlop_ = true;
        return;
    }
    attrFlipFlop_ = false;
    const int index = attrIndex_ & 0x1F;
    if (index >= AttributeCount) return;
    // While the palette is in use (bit 5 set) its sixteen registers cannot be changed.
    if (index < 0x10 && (attrIndex_ & 0x20)) return;
    attr_[index] = index < 0x10 ? value & 0x3F : value;
    touched_ = true;
}

void Vga::writeDac(uint8_t value) {
    dac_[dacWriteIndex_][dacWriteComponent_] = value & 0x3F;
    touched_ = true;
    if (++dacWriteComponent_ == 3) {
        dacWriteComponent_ = 0;
        ++dacWriteIndex_;
    }
}

// ---- BIOS register loads -------------------------------------------------

void Vga::loadMisc(uint8_t value) {
    misc_ = value;
    touched_ = true;
    retime();
}

void Vga::loadSequencer(const uint8_t* values, int count) {
    std::memcpy(seq_, values, static_cast<size_t>(count < SequencerCount ? count : SequencerCount));
    touched_ = true;
    retime();
    refreshWritePath();
}

void Vga::loadCrtc(const uint8_t* values, int count) {
    std::memcpy(crtc_, values, static_cast<size_t>(count < CrtcCount ? count : CrtcCount));
    touched_ = true;
    retime();
}

void Vga::loadGraphics(const uint8_t* values, int count) {
    std::memcpy(gc_, values, static_cast<size_t>(count < GraphicsCount ? count : GraphicsCount));
    touched_ = true;
    refreshWritePath();
}

void Vga::loadAttributes(const uint8_t* values, int count) {
    std::memcpy(attr_, values,
                static_cast<size_t>(count < AttributeCount ? count : AttributeCount));
    touched_ = true;
}

void Vga::loadDac(int first, const uint8_t (*rgb)[3], int count) {
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            dac_[(first + i) & 0xFF][c] = rgb[i][c] & 0x3F;
    touched_ = true;
}

// ---- memory --------------------------------------------------------------

void Vga::refreshWritePath() {
    const uint8_t memoryMode = seq_[0x04];
    const uint8_t map = (gc_[0x06] >> 2) & 3;
    const bool plainWrites =
        (gc_[0x05] & 0x03) == 0 && gc_[0x01] == 0 && gc_[0x03] == 0 && gc_[0x08] == 0xFF;
    const bool planar = !(memoryMode & 0x08) && (memoryMode & 0x04);
    writeTargetCount_ = -1;
    if (plainWrites && planar && map <= 1) {
        writeTargetCount_ = 0;
        for (int k = 0; k < 4; ++k)
            if (seq_[0x02] & (1 << k)) writeTargets_[writeTargetCount_++] = planes_[k];
    }
    installWritePath();
}

void Vga::installWritePath() {
    if (!active_) return;
    vga::detail::FastWrite& f = vga::detail::fastWrite;
    f = {};
    if (!touched_ || writeTargetCount_ < 0) return;
    f.planeCount = writeTargetCount_;
    for (int i = 0; i < writeTargetCount_; ++i)
        f.planes[i] = writeTargets_[i];
    if (f.planeCount == 1) f.single = f.planes[0];
}

void Vga::writePlanes(uint16_t offset, uint8_t value, uint8_t planeMask) {
    noteMemoryWrite();
    const uint8_t mode = gc_[0x05] & 0x03;
    const uint8_t setReset = gc_[0x00];
    const uint8_t enableSetReset = gc_[0x01];
    const uint8_t rotate = gc_[0x03] & 0x07;
    const uint8_t function = (gc_[0x03] >> 3) & 0x03;
    const uint8_t bitMask = gc_[0x08];
    const uint8_t rotated = static_cast<uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
    for (int k = 0; k < 4; ++k) {
        if (!(planeMask & (1 << k))) continue;
        uint8_t data;
        uint8_t mask = bitMask;
        switch (mode) {
        case 0:
            data = (enableSetReset & (1 << k)) ? ((setReset & (1 << k)) ? 0xFF : 0x00) : rotated;
            break;
        case 1:
            planes_[k][offset] = latch_[k];
            continue;
        case 2:
            data = (value & (1 << k)) ? 0xFF : 0x00;
            break;
        default:
            data = (setReset & (1 << k)) ? 0xFF : 0x00;
            mask = rotated & bitMask;
            break;
        }
        switch (function) {
        case 1:
            data &= latch_[k];
            break;
        case 2:
            data |= latch_[k];
            break;
        case 3:
            data ^= latch_[k];
            break;
        default:
            break;
        }
        planes_[k][offset] = static_cast<uint8_t>((data & mask) | (latch_[k] & ~mask));
    }
}

void Vga::writeMemory(uint32_t address, uint8_t value) {
    uint32_t offset;
    switch ((gc_[0x06] >> 2) & 3) {
    case 0:
        if (address < 0xA0000 || address >= 0xC0000) return;
        offset = address - 0xA0000;
        break;
    case 1:
        if (address < 0xA0000 || address >= 0xB0000) return;
        offset = address - 0xA0000;
        break;
    case 2:
        if (address < 0xB0000 || address >= 0xB8000) return;
        offset = address - 0xB0000;
        break;
    default:
        if (address < 0xB8000 || address >= 0xC0000) return;
        offset = address - 0xB8000;
        break;
    }
    const uint8_t memoryMode = seq_[0x04];
    uint8_t mask = seq_[0x02] & 0x0F;
    if (memoryMode & 0x08) {
        // Chain-4: the low two address bits pick the plane.
        mask &= static_cast<uint8_t>(1u << (offset & 3));
        offset &= ~3u;
    } else if (!(memoryMode & 0x04)) {
        // Odd/even: even addresses reach planes 0 and 2, odd ones 1 and 3.
        mask &= static_cast<uint8_t>(0x05u << (offset & 1));
        offset &= ~1u;
    }
    if (mask) writePlanes(static_cast<uint16_t>(offset), value, mask);
}

void Vga::fill(uint16_t offset, uint8_t value, uint32_t count) {
    if (count > PlaneSize) count = PlaneSize; // later stores only repeat earlier ones
    if (writeTargetCount_ >= 0) {
        const uint32_t first = count < PlaneSize - offset ? count : PlaneSize - offset;
        for (int i = 0; i < writeTargetCount_; ++i) {
            std::memset(writeTargets_[i] + offset, value, first);
            std::memset(writeTargets_[i], value, count - first);
        }
        noteMemoryWrite();
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        writeMemory(0xA0000 + static_cast<uint16_t>(offset + i), value);
}

void Vga::fillWords(uint16_t offset, uint16_t word, uint32_t count) {
    if (count > PlaneSize / 2) {
        // Only the last 32768 words are left standing; they start where the
        // earlier ones would have left off.
        offset = static_cast<uint16_t>(offset + 2 * (count - PlaneSize / 2));
        count = PlaneSize / 2;
    }
    const uint8_t lo = static_cast<uint8_t>(word);
    const uint8_t hi = static_cast<uint8_t>(word >> 8);
    if (lo == hi) {
        fill(offset, lo, 2 * count);
        return;
    }
    if (writeTargetCount_ >= 0) {
        for (int t = 0; t < writeTargetCount_; ++t) {
            uint8_t* plane = writeTargets_[t];
            for (uint32_t i = 0; i < count; ++i) {
                const uint16_t at = static_cast<uint16_t>(offset + 2 * i);
                plane[at] = lo;
                plane[static_cast<uint16_t>(at + 1)] = hi;
            }
        }
        noteMemoryWrite();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = static_cast<uint16_t>(offset + 2 * i);
        writeMemory(0xA0000 + at, lo);
        writeMemory(0xA0000 + static_cast<uint16_t>(at + 1), hi);
    }
}

void Vga::copy(uint16_t offset, const uint8_t* source, uint32_t count) {
    if (count > PlaneSize) {
        // Every byte before the last 64 KB is overwritten by the ones behind it.
        const uint32_t skip = count - PlaneSize;
        source += skip;
        offset = static_cast<uint16_t>(offset + skip);
        count = PlaneSize;
    }
    if (writeTargetCount_ >= 0) {
        const uint32_t first = count < PlaneSize - offset ? count : PlaneSize - offset;
        for (int i = 0; i < writeTargetCount_; ++i) {
            std::memcpy(writeTargets_[i] + offset, source, first);
            std::memcpy(writeTargets_[i], source + first, count - first);
        }
        noteMemoryWrite();
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        writeMemory(0xA0000 + static_cast<uint16_t>(offset + i), source[i]);
}

} // namespace platform
