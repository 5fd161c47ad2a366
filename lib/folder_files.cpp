#include "lib/folder_files.h"

#include "lib/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folderfiles {

namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const fs::path& root) {
    const auto [rootEnd, pathAt] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    // "/a/b/" ends in an empty part, which "/a/b/c" has no counterpart for.
    return rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
}

bool refuse(Refusal& refusal, Refusal::Kind kind, const fs::path& path, std::string why) {
    refusal = {kind, path.string(), std::move(why)};
    return false;
}

// Every symbolic link on the way from `root` down to `path` must lead to a
// place inside `root`, as the folder itself lies once its own links are
// resolved.
bool staysInside(const fs::path& path, const fs::path& root, Refusal& refusal) {
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) return refuse(refusal, Refusal::Missing, root, "cannot be read: " + ec.message());
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return refuse(refusal, Refusal::Link, path, "lies outside the folder " + root.string());
    fs::path at = root;
    for (const fs::path& part : relative) {
        at /= part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR)
                return refuse(refusal, Refusal::Missing, path, "does not exist");
            return refuse(refusal, Refusal::Unreadable, at,
                          std::string("cannot be read: ") + std::strerror(error));
        }
        if (!S_ISLNK(st.st_mode)) continue;
        const std::string target = fs::read_symlink(at, ec).string();
        const fs::path real = fs::canonical(at, ec);
        if (ec)
            return refuse(refusal, Refusal::Link, at,
                          "is a symbolic link to " + target + ", which leads nowhere");
        if (!inside(real, realRoot))
            return refuse(refusal, Refusal::Link, at,
                          "is a symbolic link to " + target +
                              ", outside the folder; only what lies inside it is read");
    }
    return true;
}

} // namespace

std::string kindOf(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

int open(const fs::path& path, const fs::path& root, Refusal& refusal) {
    if (!root.empty() && !staysInside(path, root, refusal)) return -1;
    // Without O_NONBLOCK, opening a FIFO that nobody writes to waits for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            refuse(refusal, Refusal::Missing, path, "does not exist");
        else if (error == ENXIO) // a socket
            refuse(refusal, Refusal::NotRegular, path, "is a socket, not a regular file");
        else
            refuse(refusal, Refusal::Unreadable, path,
                   std::string("cannot be read: ") + std::strerror(error));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (!S_ISREG(st.st_mode) && st.st_mode != 0)
            refuse(refusal, Refusal::NotRegular, path,
                   "is " + kindOf(st.st_mode) + ", not a regular file");
        else
            refuse(refusal, Refusal::Unreadable, path,
                   std::string("cannot be read: ") + std::strerror(error));
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool readAll(int fd, std::size_t limit, std::string& bytes, Refusal& refusal) {
    bytes.clear();
    char block[65536];
    for (;;) {
        if (stopsignals::caught() != 0) {
            refusal.kind = Refusal::Stopped;
            refusal.why = "reading it was stopped by a signal";
            return false;
        }
        // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
        const std::size_t left = limit - bytes.size();
        const std::size_t room = std::min(sizeof block, left == SIZE_MAX ? left : left + 1);
        const ssize_t n = ::read(fd, block, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            refusal.kind = Refusal::Unreadable;
            refusal.why = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        bytes.append(block, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            refusal.kind = Refusal::TooLarge;
            refusal.why = "holds more than " + sizeText(limit) + ", the most it may";
            return false;
        }
    }
}

bool read(const fs::path& path, const fs::path& root, std::size_t limit, std::string& bytes,
          Refusal& refusal) {
    const int fd = open(path, root, refusal);
    if (fd < 0) return false;
    refusal.path = path.string();
    const bool whole = readAll(fd, limit, bytes, refusal);
    ::close(fd);
    return whole;
}

std::string sizeText(std::size_t bytes) {
    if (bytes >= 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    std::string digits = std::to_string(bytes);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits + " bytes";
}

} // namespace folderfiles
