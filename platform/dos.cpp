// INT 21h: console output, keyboard flush, read-only files in the current
// directory, the memory arena, terminate.
#include "platform/dos.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/file_names.h"
#include "platform/bios_model.h"
#include "platform/diag.h"
#include "platform/dos_model.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr uint16_t ErrorFileNotFound = 2;
constexpr uint16_t ErrorPathNotFound = 3;
constexpr uint16_t ErrorTooManyOpenFiles = 4;
constexpr uint16_t ErrorAccessDenied = 5;
constexpr uint16_t ErrorInvalidHandle = 6;
constexpr uint16_t ErrorInvalidBlock = 9;

// The name as it may appear in a diagnostic line: printable and short.
std::string shown(const char* name) {
    std::string s;
    for (const char* p = name; *p && s.size() < 64; ++p)
        s += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
    return s;
}

} // namespace

Dos::Dos(Machine& machine) : machine_(machine), paths_{} {
    for (int& f : files_)
        f = -1;
    reset();
}

Dos::~Dos() {
    closeAll();
}

void Dos::reset() {
    closeAll();
    const uint16_t psp = ArenaStart + 1;
    // The image lies behind the 256-byte PSP; the stack follows it.
    const uint16_t imageParagraphs =
        static_cast<uint16_t>((machine_.config().programBytes + 15) / 16);
    entry_.psp = psp;
    entry_.ss = static_cast<uint16_t>(psp + 16 + imageParagraphs);
    entry_.sp = StackBytes;
    blocks_.assign(1, Block{psp, static_cast<uint16_t>(MemoryTop - psp), psp});
}

// ---- memory --------------------------------------------------------------

void Dos::merge() {
    for (size_t i = 0; i + 1 < blocks_.size();) {
        if (blocks_[i].owner == 0 && blocks_[i + 1].owner == 0) {
            blocks_[i].paragraphs =
                static_cast<uint16_t>(blocks_[i].paragraphs + blocks_[i + 1].paragraphs + 1);
            blocks_.erase(blocks_.begin() + static_cast<long>(i) + 1);
        } else {
            ++i;
        }
    }
}

uint16_t Dos::largestFree() const {
    uint16_t largest = 0;
    for (const Block& b : blocks_)
        if (b.owner == 0 && b.paragraphs > largest) largest = b.paragraphs;
    return largest;
}

dos::Result Dos::resize(uint16_t segment, uint16_t paragraphs) {
    size_t i = 0;
    while (i < blocks_.size() && !(blocks_[i].segment == segment && blocks_[i].owner != 0))
        ++i;
    if (i == blocks_.size()) return {true, ErrorInvalidBlock};
    Block& block = blocks_[i];
    const bool freeBehind = i + 1 < blocks_.size() && blocks_[i + 1].owner == 0;
    const uint32_t possible = block.paragraphs + (freeBehind ? blocks_[i + 1].paragraphs + 1u : 0u);
    if (paragraphs > possible) return {true, static_cast<uint16_t>(possible)};
    if (paragraphs > block.paragraphs) {
        // Grow into the free block behind: take it whole, then give back the rest.
        block.paragraphs = static_cast<uint16_t>(possible);
        blocks_.erase(blocks_.begin() + static_cast<long>(i) + 1);
    }
    Block& grown = blocks_[i];
    if (paragraphs < grown.paragraphs) {
        const Block rest{static_cast<uint16_t>(segment + paragraphs + 1),
                         static_cast<uint16_t>(grown.paragraphs - paragraphs - 1), 0};
        grown.paragraphs = paragraphs;
        blocks_.insert(blocks_.begin() + static_cast<long>(i) + 1, rest);
        merge();
    }
    return {false, segment};
}

dos::Result Dos::allocate(uint16_t paragraphs) {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (b.owner != 0 || b.paragraphs < paragraphs) continue;
        const uint16_t segment = b.segment;
        if (b.paragraphs > paragraphs) {
            const Block rest{static_cast<uint16_t>(segment + paragraphs + 1),
                             static_cast<uint16_t>(b.paragraphs - paragraphs - 1), 0};
            b.paragraphs = paragraphs;
            b.owner = entry_.psp;
            blocks_.insert(blocks_.begin() + static_cast<long>(i) + 1, rest);
        } else {
            b.owner = entry_.psp;
        }
        return {false, segment};
    }
    return {true, largestFree()};
}

dos::Result Dos::free(uint16_t segment) {
    for (Block& b : blocks_)
        if (b.segment == segment && b.owner != 0) {
            b.owner = 0;
            merge();
            return {false, segment};
        }
    return {true, ErrorInvalidBlock};
}

// ---- files ---------------------------------------------------------------

int* Dos::slot(uint16_t handle) {
    const int index = handle - FirstHandle;
    if (index < 0 || index >= MaxOpenFiles || files_[index] < 0) return nullptr;
    return &files_[index];
}

void Dos::closeAll() {
    for (int& f : files_)
        if (f >= 0) {
            ::close(f);
            f = -1;
        }
}

int Dos::openFiles() const {
    int n = 0;
    for (int f : files_)
        n += f >= 0;
    return n;
}

dos::Result Dos::open(const char* name) {
    if (!name || !*name) {
        diagnostic("cannot open a file without a name");
        return {true, ErrorFileNotFound};
    }
    const std::string what = shown(name);
    if (std::strpbrk(name, "/\\:")) {
        diagnostic("cannot open \"%s\": only names in the current directory are opened, not paths",
                   what.c_str());
        return {true, ErrorPathNotFound};
    }
    if (std::strstr(name, "..") || std::strcmp(name, ".") == 0) {
        diagnostic("cannot open \"%s\": it names a directory, not a file", what.c_str());
        return {true, ErrorPathNotFound};
    }
    if (!filenames::isShortName(name)) {
        diagnostic("cannot open \"%s\": not an 8.3 DOS file name", what.c_str());
        return {true, ErrorFileNotFound};
    }
    int index = 0;
    while (index < MaxOpenFiles && files_[index] >= 0)
        ++index;
    if (index == MaxOpenFiles) {
        diagnostic("cannot open \"%s\": too many files open", what.c_str());
        return {true, ErrorTooManyOpenFiles};
    }

    const std::string& directory = machine_.config().currentDirectory;
    // DOS names know no case; the host's file system does. The path goes
    // straight into the slot's buffer, where reads name it to the host: the
    // slide show opens the photo file for every photo, and that must not take
    // memory from the heap.
    char(&path)[PATH_MAX] = paths_[index];
    if (!filenames::find(directory.c_str(), name, path)) {
        if (::access(directory.c_str(), R_OK | X_OK) != 0) {
            diagnostic("cannot open \"%s\": the folder %s cannot be searched (%s)", what.c_str(),
                       directory.c_str(), std::strerror(errno));
            return {true, ErrorFileNotFound};
        }
        diagnostic("cannot open \"%s\": no such file in %s", what.c_str(), directory.c_str());
        return {true, ErrorFileNotFound};
    }
    // Never follow a link out of the directory, never block on a pipe or device.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            diagnostic("cannot open \"%s\": it is a symbolic link; only plain files are opened",
                       what.c_str());
            return {true, ErrorAccessDenied};
        }
        if (error == ENOENT) {
            diagnostic("cannot open \"%s\": no such file in %s", what.c_str(), directory.c_str());
            return {true, ErrorFileNotFound};
        }
        diagnostic("cannot open \"%s\": %s", what.c_str(),
                   error == EACCES || error == EPERM ? "unreadable (permission denied)"
                                                     : std::strerror(error));
        return {true, ErrorAccessDenied};
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directoryEntry = S_ISDIR(st.st_mode);
        ::close(fd);
        diagnostic("cannot open \"%s\": %s", what.c_str(),
                   directoryEntry ? "it is a directory" : "not a plain file");
        return {true, directoryEntry ? ErrorFileNotFound : ErrorAccessDenied};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    files_[index] = fd;
    return {false, static_cast<uint16_t>(FirstHandle + index)};
}

dos::Result Dos::seek(uint16_t handle, uint32_t offset) {
    int* fd = slot(handle);
    if (!fd) return {true, ErrorInvalidHandle};
    const off_t at = lseek(*fd, static_cast<off_t>(offset), SEEK_SET);
    if (at < 0) return {true, ErrorAccessDenied};
    return {false, static_cast<uint16_t>(at)};
}

dos::Position Dos::seekToEnd(uint16_t handle) {
    int* fd = slot(handle);
    if (!fd) return {true, ErrorInvalidHandle};
    const off_t at = lseek(*fd, 0, SEEK_END);
    if (at < 0) return {true, ErrorAccessDenied};
    return {false, static_cast<uint32_t>(at)};
}

dos::Result Dos::read(uint16_t handle, void* buffer, uint16_t count) {
    int* fd = slot(handle);
    if (!fd) return {true, ErrorInvalidHandle};
    if (!buffer && count) return {true, ErrorAccessDenied};
    const off_t at = lseek(*fd, 0, SEEK_CUR);
    if (at < 0) return {true, ErrorAccessDenied};
    machine_.host().onFileRead(paths_[fd - files_], static_cast<uint64_t>(at), count);
    uint8_t* to = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(*fd, to + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {true, ErrorAccessDenied};
        if (n == 0) break; // end of file: a short read, not an error
        done += static_cast<size_t>(n);
    }
    return {false, static_cast<uint16_t>(done)};
}

void Dos::close(uint16_t handle) {
    if (int* fd = slot(handle)) {
        ::close(*fd);
        *fd = -1;
    }
}

// ---- console -------------------------------------------------------------

void Dos::print(const uint8_t* text) {
    if (!text) return;
    // A string without its "$" ends at the end of its segment, as it would on DOS.
    size_t count = 0;
    while (count < 0x10000 && text[count] != '$')
        ++count;
    Bios& bios = machine_.bios();
    for (size_t i = 0; i < count; ++i) {
        if (text[i] == '\t') {
            // The console device expands tabs to the next multiple of eight columns.
            do
                bios.teletype(' ');
            while (bios.cursorColumn() % 8 != 0);
        } else {
            bios.teletype(text[i]);
        }
    }
    machine_.host().onConsoleOutput(text, count);
}

} // namespace platform

namespace dos {

namespace {
platform::Machine& machine() {
    return platform::current();
}
} // namespace

void printString(const uint8_t* text) {
    machine().dos().print(text);
}

void flushKeyboard() {
    machine().keyboard().clear();
}

Result openFile(const char* name) {
    return machine().dos().open(name);
}

Result seek(uint16_t handle, uint16_t offsetHigh, uint16_t offsetLow) {
    return machine().dos().seek(handle, static_cast<uint32_t>(offsetHigh) << 16 | offsetLow);
}

Position seekToEnd(uint16_t handle) {
    return machine().dos().seekToEnd(handle);
}

Result read(uint16_t handle, void* buffer, uint16_t count) {
    return machine().dos().read(handle, buffer, count);
}

void closeFile(uint16_t handle) {
    machine().dos().close(handle);
}

Result resizeMemory(uint16_t segment, uint16_t paragraphs) {
    return machine().dos().resize(segment, paragraphs);
}

Result allocateMemory(uint16_t paragraphs) {
    return machine().dos().allocate(paragraphs);
}

Result freeMemory(uint16_t segment) {
    return machine().dos().free(segment);
}

[[noreturn]] void terminate(uint8_t code) {
    throw platform::ProgramExit{code};
}

EntryRegisters entryRegisters() {
    return machine().dos().entry();
}

} // namespace dos
