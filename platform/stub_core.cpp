// Temporary stand-ins until the platform model lands.
#include "platform/bios.h"
#include "platform/diag.h"
#include "platform/dos.h"
#include "platform/vga.h"
namespace vga {
void out(uint16_t, uint8_t) {}
void outw(uint16_t, uint16_t) {}
uint8_t in(uint16_t) { return 0xFF; }
void writeByte(uint16_t, uint8_t) {}
void writeWord(uint16_t, uint16_t) {}
void fillBytes(uint16_t, uint8_t, uint32_t) {}
void fillWords(uint16_t, uint16_t, uint32_t) {}
void copyBytes(uint16_t, const uint8_t*, uint32_t) {}
void waitRetraceStart() {}
void waitDisplayActive() {}
} // namespace vga
namespace bios {
void setVideoMode(uint8_t) {}
uint16_t waitKey() { return 0x011B; }
bool keyWaiting() { return true; }
uint16_t takeKey() { return 0x011B; }
} // namespace bios
namespace dos {
void printString(const uint8_t*) {}
void flushKeyboard() {}
Result openFile(const char*) { return {true, 2}; }
Result seek(uint16_t, uint16_t, uint16_t) { return {true, 6}; }
Result read(uint16_t, void*, uint16_t) { return {true, 6}; }
void closeFile(uint16_t) {}
Result resizeMemory(uint16_t, uint16_t) { return {false, 0}; }
Result allocateMemory(uint16_t) { return {true, 0}; }
Result freeMemory(uint16_t) { return {false, 0}; }
[[noreturn]] void terminate(uint8_t) { throw 0; }
EntryRegisters entryRegisters() { return {0x100, 0x2000, 0x400}; }
} // namespace dos
namespace platform {
void diagnostic(const char*, ...) {}
} // namespace platform
