// The machine as a whole: power-on, the run of the program, and the one
// current machine that the free platform functions act on.
#include "platform/machine.h"

#include <stdexcept>

#include "platform/bios_model.h"
#include "platform/dos_model.h"
#include "platform/music_card.h"
#include "platform/vga_model.h"

namespace platform {

namespace {
Machine* currentMachine = nullptr;
}

Machine::Machine(Host& host, MachineConfig config)
    : host_(host), config_(std::move(config)), vga_(std::make_unique<Vga>(*this)),
      keyboard_(std::make_unique<Keyboard>()), bios_(std::make_unique<Bios>(*this)),
      dos_(std::make_unique<Dos>(*this)), music_(std::make_unique<MusicCard>(config_)) {
    makeCurrent();
    powerOn();
}

Machine::~Machine() {
    if (currentMachine == this) {
        vga_->deactivate();
        currentMachine = nullptr;
    }
}

void Machine::makeCurrent() {
    if (currentMachine == this) return;
    if (currentMachine) currentMachine->vga_->deactivate();
    currentMachine = this;
    vga_->activate();
}

void Machine::powerOn() {
    vga_->reset();
    keyboard_->clear();
    bios_->reset(); // the POST leaves text mode 03h set
    dos_->reset();
    music_->reset();
}

int Machine::run(Program& program) {
    makeCurrent();
    powerOn();
    try {
        program.load();
        program.entry();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return 0; // falling off the end: INT 20h, status 0
}

void Machine::stop(int exitStatus) {
    throw ProgramExit{exitStatus};
}

bool Machine::pressKey(uint8_t scanCode, uint8_t character) {
    return keyboard_->push(static_cast<uint16_t>(scanCode << 8 | character));
}

uint64_t Machine::frame() const {
    return vga_->frames();
}

int64_t Machine::timePicoseconds() const {
    return vga_->now();
}

double Machine::refreshRate() const {
    return vga_->refreshRate();
}

void Machine::scanout(Picture& picture) {
    vga_->scanout(picture, vga_->frames());
}

bool Machine::pictureChanged() const {
    return vga_->pictureChanged(vga_->frames());
}

void Machine::renderAudio(int16_t* stereo, size_t frames) {
    music_->render(stereo, frames);
}

void Machine::runToNextRetrace() {
    vga_->waitRetraceStart();
}

void Machine::advanceTo(int64_t picoseconds) {
    vga_->advanceTo(picoseconds);
}

Machine& current() {
    // A platform call with no machine is a fault in the caller, never the
    // program's doing.
    if (!currentMachine) throw std::logic_error("platform: no machine is running");
    return *currentMachine;
}

Machine* currentOrNull() {
    return currentMachine;
}

} // namespace platform
