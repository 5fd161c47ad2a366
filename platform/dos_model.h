// The DOS kernel of the stand-in PC: the memory arena in paragraphs, the
// loader's placement of the program, and read-only files from the machine's
// current directory.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace platform {

class Machine;

class Dos {
  public:
    // Where the arena starts: DOS itself, its buffers and drivers lie below.
    static constexpr uint16_t ArenaStart = 0x0700; // first memory control block
    static constexpr uint16_t MemoryTop = 0xA000;  // 640 KB
    static constexpr uint16_t StackBytes = 1024;
    static constexpr int FirstHandle = 5; // 0..4 are the standard devices
    static constexpr int MaxOpenFiles = 15;

    // One memory block: the data starts at `segment`, its control block is
    // the paragraph before it.
    struct Block {
        uint16_t segment;
        uint16_t paragraphs;
        uint16_t owner; // 0: free, else the owner's PSP
    };

    explicit Dos(Machine& machine);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Power-on and load: all files closed, the program's block owning all
    // memory to the top of 640 KB as DOS gives it to an .EXE.
    void reset();

    dos::Result resize(uint16_t segment, uint16_t paragraphs);
    dos::Result allocate(uint16_t paragraphs);
    dos::Result free(uint16_t segment);
    uint16_t largestFree() const;
    const std::vector<Block>& blocks() const { return blocks_; }
    dos::EntryRegisters entry() const { return entry_; }

    dos::Result open(const char* name);
    dos::Result seek(uint16_t handle, uint32_t offset);
    dos::Position seekToEnd(uint16_t handle);
    dos::Result read(uint16_t handle, void* buffer, uint16_t count);
    void close(uint16_t handle);
    int openFiles() const;

    void print(const uint8_t* text);

  private:
    int* slot(uint16_t handle);
    void closeAll();
    void merge();

    Machine& machine_;
    std::vector<Block> blocks_;
    dos::EntryRegisters entry_{};
    int files_[MaxOpenFiles];
    // Each open file's path as found, for Host::onFileRead; kept here so
    // that opening a file takes nothing from the heap.
    char paths_[MaxOpenFiles][PATH_MAX];
};

} // namespace platform
