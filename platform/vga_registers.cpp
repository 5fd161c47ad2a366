// Port decoding and the register files of the adapter, and CPU stores into
// the planes.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/vga_model.h"
#include "platform/vga_ports.h"

namespace vga::detail {
FastWrite fastWrite;
}

namespace platform {

using namespace vgareg;

Vga::Vga(Machine& machine) : machine_(machine) {
    reset();
}

Vga::~Vga() {
    deactivate();
}

void Vga::reset() {
    std::memset(planes_, 0, sizeof planes_);
    std::memset(latch_, 0, sizeof latch_);
    misc_ = {};
    seq_ = {};
    crtc_ = {};
    gc_ = {};
    attr_ = {};
    dac_ = {};
    featureControl_ = 0;
    subsystemEnable_ = VideoSubsystemOn;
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
    const bool colour = misc_.colourAddresses();
    switch (port) {
    case vga::AttributePort:
        writeAttribute(value);
        return;
    case vga::MiscOutputPort:
        misc_.value = value;
        touched_ = true;
        retime();
        return;
    case vga::VideoSubsystemEnable:
        subsystemEnable_ = value & VideoSubsystemOn;
        return;
    case vga::SequencerIndex:
        seq_.index = value;
        return;
    case vga::SequencerData:
        writeSequencer(value);
        return;
    case vga::DacMask:
        dac_.pelMask = value;
        touched_ = true;
        return;
    case vga::DacReadIndex:
        dac_.readIndex = value;
        dac_.readComponent = 0;
        dac_.reading = true;
        return;
    case vga::DacWriteIndex:
        dac_.writeIndex = value;
        dac_.writeComponent = 0;
        dac_.reading = false;
        return;
    case vga::DacData:
        writeDac(value);
        return;
    case vga::GraphicsIndex:
        gc_.index = value;
        return;
    case vga::GraphicsData:
        writeGraphics(value);
        return;
    case vga::MonoCrtcIndex:
    case vga::CrtcIndex:
        if ((port == vga::CrtcIndex) == colour) crtc_.index = value;
        return;
    case vga::MonoCrtcData:
    case vga::CrtcData:
        if ((port == vga::CrtcData) == colour) writeCrtc(value);
        return;
    case vga::MonoInputStatus1:
    case vga::InputStatus1:
        if ((port == vga::InputStatus1) == colour) featureControl_ = value;
        return;
    default:
        return; // nothing answers there
    }
}

uint8_t Vga::in(uint16_t port) {
    const bool colour = misc_.colourAddresses();
    uint8_t value = 0xFF;
    switch (port) {
    case vga::AttributePort:
        value = attr_.index;
        break;
    case vga::AttributeDataRead:
        value = attr_.address() < Attributes::Count ? attr_.r[attr_.address()] : 0xFF;
        break;
    case vga::InputStatus0:
        value = inVerticalRetrace() ? CrtInterrupt : 0x00;
        break;
    case vga::VideoSubsystemEnable:
        value = subsystemEnable_;
        break;
    case vga::SequencerIndex:
        value = seq_.index;
        break;
    case vga::SequencerData:
        value = seq_.index < Sequencer::Count ? seq_.r[seq_.index] : 0xFF;
        break;
    case vga::DacMask:
        value = dac_.pelMask;
        break;
    case vga::DacReadIndex: // the DAC State
        value = dac_.reading ? Dac::StateReading : Dac::StateWriting;
        break;
    case vga::DacWriteIndex:
        value = dac_.writeIndex;
        break;
    case vga::DacData:
        value = dac_.entries[dac_.readIndex][dac_.readComponent];
        if (++dac_.readComponent == 3) {
            dac_.readComponent = 0;
            ++dac_.readIndex;
        }
        break;
    case vga::FeatureControlRead:
        value = featureControl_;
        break;
    case vga::MiscOutputRead:
        value = misc_.value;
        break;
    case vga::GraphicsIndex:
        value = gc_.index;
        break;
    case vga::GraphicsData:
        value = gc_.index < Graphics::Count ? gc_.r[gc_.index] : 0xFF;
        break;
    case vga::MonoCrtcIndex:
    case vga::CrtcIndex:
        if ((port == vga::CrtcIndex) == colour) value = crtc_.index;
        break;
    case vga::MonoCrtcData:
    case vga::CrtcData:
        if ((port == vga::CrtcData) == colour)
            value = crtc_.index < Crtc::Count ? crtc_.r[crtc_.index] : 0xFF;
        break;
    case vga::MonoInputStatus1:
    case vga::InputStatus1:
        if ((port == vga::InputStatus1) == colour) value = readStatus();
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
    attr_.expectsData = false; // reading Input Status #1 resets the flip-flop
    uint8_t value = 0;
    if (displayDisabled()) value |= DisplayDisabled;
    if (inVerticalRetrace()) value |= VerticalRetrace;
    return value;
}

void Vga::writeSequencer(uint8_t value) {
    const uint8_t index = seq_.index;
    if (index >= Sequencer::Count) return;
    seq_.r[index] = value;
    // Map Mask changes only what later stores reach; the others what shows.
    if (index != MapMask) touched_ = true;
    if (index == ClockingMode) retime();
    // The Map Mask comes before most runs of stores, thousands of times a
    // frame where a caption is drawn byte by byte: it only re-aims them.
    if (index == MapMask) retargetWrites();
    if (index == SequencerMemoryMode) refreshWritePath();
}

void Vga::writeCrtc(uint8_t value) {
    const int index = crtc_.index;
    if (index >= Crtc::Count) return;
    if (crtc_.protectedTiming() && index <= Overflow) {
        if (index != Overflow) return;
        value = static_cast<uint8_t>((crtc_.r[Overflow] & ~Crtc::OverflowLineCompare8) |
                                     (value & Crtc::OverflowLineCompare8));
    }
    crtc_.r[index] = value;
    touched_ = true;
    if (Crtc::affectsTiming(index)) retime();
}

void Vga::writeGraphics(uint8_t value) {
    const uint8_t index = gc_.index;
    if (index >= Graphics::Count) return;
    gc_.r[index] = value;
    if (Graphics::affectsPicture(index)) touched_ = true;
    refreshWritePath();
}

void Vga::writeAttribute(uint8_t value) {
    if (!attr_.expectsData) {
        // The palette address source switches the picture between the palette and the border.
        if ((attr_.index ^ value) & Attributes::PaletteAddressSource) touched_ = true;
        attr_.index = value & Attributes::AddressRegisterBits;
        attr_.expectsData = true;
        return;
    }
    attr_.expectsData = false;
    const int index = attr_.address();
    if (index >= Attributes::Count) return;
    // While the palette is in use its sixteen registers cannot be changed.
    if (index < AttributeModeControl && attr_.paletteInUse()) return;
    attr_.r[index] = index < AttributeModeControl ? value & Attributes::PaletteBits : value;
    touched_ = true;
}

void Vga::writeDac(uint8_t value) {
    dac_.entries[dac_.writeIndex][dac_.writeComponent] = value & Dac::LevelBits;
    touched_ = true;
    if (++dac_.writeComponent == 3) {
        dac_.writeComponent = 0;
        ++dac_.writeIndex;
    }
}

// ---- BIOS register loads -------------------------------------------------

void Vga::loadMisc(uint8_t value) {
    misc_.value = value;
    touched_ = true;
    retime();
}

void Vga::loadSequencer(const uint8_t* values, int count) {
    std::memcpy(seq_.r, values, static_cast<size_t>(std::min(count, Sequencer::Count)));
    touched_ = true;
    retime();
    refreshWritePath();
}

void Vga::loadCrtc(const uint8_t* values, int count) {
    std::memcpy(crtc_.r, values, static_cast<size_t>(std::min(count, Crtc::Count)));
    touched_ = true;
    retime();
}

void Vga::loadGraphics(const uint8_t* values, int count) {
    std::memcpy(gc_.r, values, static_cast<size_t>(std::min(count, Graphics::Count)));
    touched_ = true;
    refreshWritePath();
}

void Vga::loadAttributes(const uint8_t* values, int count) {
    std::memcpy(attr_.r, values, static_cast<size_t>(std::min(count, Attributes::Count)));
    touched_ = true;
}

void Vga::loadDac(int first, const uint8_t (*rgb)[3], int count) {
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            dac_.entries[(first + i) & 0xFF][c] = rgb[i][c] & Dac::LevelBits;
    touched_ = true;
}

// ---- memory --------------------------------------------------------------

void Vga::refreshWritePath() {
    // Stores that go straight into the enabled planes at their own offset:
    // plain writes, neither chain-4 nor odd/even, a map at A0000h.
    const bool planar = !seq_.chain4() && seq_.oddEvenDisabled();
    plainStores_ = gc_.plainWrites() && planar && gc_.memoryMapSelect() <= 1;
    retargetWrites();
}

void Vga::retargetWrites() {
    writeTargetCount_ = -1;
    if (plainStores_) {
        writeTargetCount_ = 0;
        const uint8_t enabled = seq_.planeWriteEnable();
        for (int k = 0; k < 4; ++k)
            if (enabled & (1 << k)) writeTargets_[writeTargetCount_++] = planes_[k];
    }
    installWritePath();
}

void Vga::installWritePath() {
    if (!active_) return;
    vga::detail::FastWrite& f = vga::detail::fastWrite;
    if (!touched_ || writeTargetCount_ < 0) {
        f.single = nullptr;
        f.planeCount = -1;
        return;
    }
    f.planeCount = writeTargetCount_;
    for (int i = 0; i < writeTargetCount_; ++i)
        f.planes[i] = writeTargets_[i];
    f.single = writeTargetCount_ == 1 ? writeTargets_[0] : nullptr;
}

void Vga::writePlanes(uint16_t offset, uint8_t value, uint8_t planeMask) {
    noteMemoryWrite();
    const int mode = gc_.writeMode();
    const uint8_t setReset = gc_.setReset();
    const uint8_t enableSetReset = gc_.enableSetReset();
    const int rotate = gc_.rotateCount();
    const int function = gc_.logicalOperation();
    const uint8_t bitMask = gc_.bitMask();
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
    const Graphics::MemoryWindow window = gc_.memoryWindow();
    if (address < window.first || address >= window.end) return;
    uint32_t offset = address - window.first;
    uint8_t mask = seq_.planeWriteEnable();
    if (seq_.chain4()) {
        // Chain-4: the low two address bits pick the plane.
        mask &= static_cast<uint8_t>(1u << (offset & 3));
        offset &= ~3u;
    } else if (!seq_.oddEvenDisabled()) {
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
        writeMemory(SegmentA000 + static_cast<uint16_t>(offset + i), value);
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
        writeMemory(SegmentA000 + at, lo);
        writeMemory(SegmentA000 + static_cast<uint16_t>(at + 1), hi);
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
        writeMemory(SegmentA000 + static_cast<uint16_t>(offset + i), source[i]);
}

} // namespace platform
