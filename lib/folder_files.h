// Opening the files of a folder that came from someone else, so that what
// the folder holds decides nothing beyond its own contents: a symbolic link
// may not lead out of the folder, a FIFO or a device is never read (a FIFO
// would wait for ever, /dev/zero never end), and no file is read past the
// most its reader could use.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace folderfiles {

// Why a file was not read: the path at fault (the file itself, or a symbolic
// link on the way to it) and what is wrong with it, to be shown as
// "PATH: WHY".
struct Refusal {
    enum Kind { None, Missing, Link, NotRegular, TooLarge, Unreadable, Stopped };
    Kind kind = None;
    std::string path;
    std::string why;
};

// What kind of thing a file of this mode is, for messages: "a folder", "a
// FIFO (named pipe)", "a character device", ...
std::string kindOf(mode_t mode);

// Opens `path` to read. Anything but a regular file (a folder, a device, a
// socket, a FIFO, which is opened without waiting for a writer) is refused
// before a byte is read. When `root` is given, `path` lies in the folder
// `root` and must stay inside it: a symbolic link anywhere on the way from
// `root` to the file (a folder or the file itself) that leads out of `root`
// is refused, naming the link and where it points; one that stays inside is
// followed. Gives the descriptor (close-on-exec, its reads waiting as
// usual), or -1 and why.
int open(const std::filesystem::path& path, const std::filesystem::path& root, Refusal& refusal);

// The rest of what `fd` holds into `bytes`, at most `limit` bytes: a file
// that holds more is refused (TooLarge) once `limit` + 1 bytes are read. A
// stop signal (lib/stop_signals) ends the read (Stopped). `refusal.path` is
// left as it is.
bool readAll(int fd, std::size_t limit, std::string& bytes, Refusal& refusal);

// open() and readAll() in one.
bool read(const std::filesystem::path& path, const std::filesystem::path& root, std::size_t limit,
          std::string& bytes, Refusal& refusal);

// "12,832 bytes", "64 KiB": a limit as messages give it.
std::string sizeText(std::size_t bytes);

} // namespace folderfiles
