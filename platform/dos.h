// The DOS services of the stand-in PC (INT 21h): console, keyboard flush,
// read-only files in the current directory, conventional memory, terminate.
#pragma once
#include <cstdint>

namespace dos {

// What a service leaves in the carry flag and AX.
struct Result {
    bool carry;     // set on failure
    uint16_t value; // AX: handle, count, segment, or DOS error code on failure
};

void printString(const uint8_t* text); // 09h: "$"-ended, code page 437
void flushKeyboard();                  // 0Ch with AL = 0

Result openFile(const char* name);                                     // 3Dh, AL = 0 (read only)
Result seek(uint16_t handle, uint16_t offsetHigh, uint16_t offsetLow); // 42h, AL = 0 (from start)
// 42h, AL = 2, with a zero offset: moves to the end of the file, whose
// length comes back in DX:AX.
struct Position {
    bool carry;
    uint32_t position; // DX:AX
};
Position seekToEnd(uint16_t handle);
Result read(uint16_t handle, void* buffer, uint16_t count); // 3Fh: AX = bytes read
void closeFile(uint16_t handle);                            // 3Eh

// Conventional memory in 16-byte paragraphs. A segment that starts no block
// of the program's gives carry with error 9 (invalid memory block).
Result resizeMemory(uint16_t segment, uint16_t paragraphs); // 4Ah: AX = largest possible on failure
Result allocateMemory(uint16_t paragraphs);                 // 48h: AX = segment, or largest free
Result freeMemory(uint16_t segment);                        // 49h

// 4Ch: ends the program with that exit code (unwinds to the host).
[[noreturn]] void terminate(uint8_t code);

// The registers the loader leaves at program entry: the program segment
// prefix and the initial stack (1024 bytes directly behind the program image).
struct EntryRegisters {
    uint16_t psp;
    uint16_t ss;
    uint16_t sp;
};
EntryRegisters entryRegisters();

} // namespace dos
