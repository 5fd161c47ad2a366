#include "vlt/output_file.h"

#include "lib/folder_files.h"

#include "vlt/interruption.h"
#include "vlt/record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlt {

namespace fs = std::filesystem;

OutputFile::OutputFile(const fs::path& target, std::span<const fs::path> inputs)
    : name_(target.string()) {
    if (name_ == "-") {
        if (::isatty(STDOUT_FILENO))
            throw Error("-: standard output is a terminal; give -o a file name or redirect it");
        // Sent into one of the inputs (> photo.png), it would be read as it is written.
        struct stat out {};
        if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode))
            for (const fs::path& input : inputs) {
                struct stat in {};
                if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
                    in.st_ino == out.st_ino)
                    throw Error("-: standard output is also an input (" + input.string() +
                                "); send it to another file");
            }
        standardOutput_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    if (name_.empty()) throw Error("the output file name is empty");

    // Follow a symbolic link to what it names, so that the link stays and
    // the file behind it is the one replaced.
    target_ = target;
    struct stat st {};
    bool exists = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(target_.c_str(), &st) != 0) {
            if (errno != ENOENT) fail("cannot look at the output", errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hops == 40) fail("cannot look at the output", ELOOP);
        std::error_code ec;
        const fs::path link = fs::read_symlink(target_, ec);
        if (ec) fail("cannot read the symbolic link", ec.value());
        target_ = link.is_absolute() ? link : target_.parent_path() / link;
    }
    if (exists && !S_ISREG(st.st_mode))
        throw Error(name_ + ": is " + folderfiles::kindOf(st.st_mode) +
                    ", not a regular file; refusing to replace it");
    if (exists)
        for (const fs::path& input : inputs) {
            struct stat in {};
            if (::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
                throw Error(name_ + ": is also an input (" + input.string() +
                            "); write the output to another file");
        }

    const fs::path dir = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    const std::string pattern = (dir / ("." + target_.filename().string() + ".XXXXXX")).string();
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    fd_ = ::mkstemp(temp.data());
    if (fd_ < 0) {
        const int error = errno;
        throw Error(name_ + ": cannot create a file in " + dir.string() + ": " +
                    std::strerror(error));
    }
    temporary_ = temp.data();
    // mkstemp makes the file private; keep what the old file allowed, or
    // give a new one the permissions of an ordinary document.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The owner too, where this user may give it (root replacing another's file).
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        (void)!::fchown(fd_, st.st_uid, st.st_gid);
    if (::fchmod(fd_, mode) != 0) fail("cannot set the permissions", errno);
}

OutputFile::~OutputFile() {
    if (standardOutput_ || committed_) return;
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const std::string& what, int error) {
    if (!standardOutput_) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    throw Error(name_ + ": " + what + ": " + std::strerror(error));
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (committed_ || fd_ < 0) throw Error(name_ + ": written after it was finished");
    stopIfSignalled();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write failed", errno);
        }
        done += std::size_t(n);
    }
}

void OutputFile::commit() {
    if (committed_) return;
    if (standardOutput_) {
        // A pipe or a terminal cannot be synced; a file it was sent to can.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            fail("write failed", errno);
        committed_ = true;
        return;
    }
    if (::fsync(fd_) != 0 && errno != EINVAL) fail("write failed", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("write failed", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("cannot replace it", errno);
    committed_ = true;
}

void writeOutput(const fs::path& target, std::span<const std::uint8_t> bytes,
                 std::span<const fs::path> inputs) {
    OutputFile out(target, inputs);
    out.write(bytes);
    out.commit();
}

} // namespace vlt
