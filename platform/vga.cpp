// The vga:: operations the program calls, forwarded to the current adapter.
// Without a machine they do nothing (reads answer FFh), so stray calls from
// a test outside a run cannot crash.
#include "platform/vga.h"

#include "platform/machine.h"
#include "platform/vga_model.h"

namespace {

platform::Vga* adapter() {
    platform::Machine* machine = platform::currentOrNull();
    return machine ? &machine->vga() : nullptr;
}

} // namespace

namespace vga {

void out(uint16_t port, uint8_t value) {
    if (platform::Vga* v = adapter()) v->out(port, value);
}

void outw(uint16_t port, uint16_t word) {
    if (platform::Vga* v = adapter()) {
        v->out(port, static_cast<uint8_t>(word));
        v->out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(word >> 8));
    }
}

uint8_t in(uint16_t port) {
    platform::Vga* v = adapter();
    return v ? v->in(port) : 0xFF;
}

namespace detail {

void writeByteGeneral(uint16_t offset, uint8_t value) {
    if (platform::Vga* v = adapter()) v->writeMemory(platform::vgareg::SegmentA000 + offset, value);
}

void writeWordOther(uint16_t offset, uint16_t word) {
    writeByte(offset, static_cast<uint8_t>(word));
    writeByte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(word >> 8));
}

} // namespace detail

void fillBytes(uint16_t offset, uint8_t value, uint32_t count) {
    if (platform::Vga* v = adapter()) v->fill(offset, value, count);
}

void fillWords(uint16_t offset, uint16_t word, uint32_t count) {
    if (platform::Vga* v = adapter()) v->fillWords(offset, word, count);
}

void copyBytes(uint16_t offset, const uint8_t* source, uint32_t count) {
    if (platform::Vga* v = adapter()) v->copy(offset, source, count);
}

void waitRetraceStart() {
    if (platform::Vga* v = adapter()) v->waitRetraceStart();
}

void waitDisplayActive() {
    if (platform::Vga* v = adapter()) v->waitDisplayActive();
}

} // namespace vga
