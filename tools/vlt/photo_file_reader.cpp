#include "vlt/photo_file_reader.h"

#include "lib/folder_files.h"

#include "vlt/interruption.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlt {

PhotoFileReader::PhotoFileReader(const std::filesystem::path& path) : name_(path.string()) {
    // Without O_NONBLOCK, opening a FIFO that nobody writes to waits for ever.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw Error(name_ + ": cannot open: " + std::strerror(error));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        throw Error(name_ + ": cannot look at it: " + std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Error(name_ + ": is " + folderfiles::kindOf(st.st_mode) + ", not a photo file");
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = std::uintmax_t(st.st_size);
    recordCount_ = std::size_t(size_ / RecordSize);
    buffer_.resize(RecordSize);
}

PhotoFileReader::~PhotoFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

void PhotoFileReader::endRecordsAt(std::size_t count) {
    if (std::uintmax_t(count) * RecordSize > size_)
        throw Error(name_ + ": " + std::to_string(count) + " records do not fit in " +
                    std::to_string(size_) + " bytes");
    recordCount_ = count;
}

void PhotoFileReader::readExactly(std::uint8_t* into, std::size_t count, std::uintmax_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, into + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            throw Error(name_ + ": read error at byte " + std::to_string(offset + done) + ": " +
                        std::strerror(error));
        }
        if (n == 0)
            throw Error(name_ + ": ends at byte " + std::to_string(offset + done) +
                        ", though it was " + std::to_string(size_) +
                        " bytes when opened (did it change while it was read?)");
        done += std::size_t(n);
    }
}

bool PhotoFileReader::next(Record& record) {
    if (recordsRead_ >= recordCount_) return false;
    stopIfSignalled();
    readExactly(buffer_.data(), RecordSize, std::uintmax_t(recordsRead_) * RecordSize);
    record = deserialise(std::span<const std::uint8_t, RecordSize>(buffer_.data(), RecordSize));
    ++recordsRead_;
    return true;
}

std::vector<std::uint8_t> PhotoFileReader::readAt(std::uintmax_t offset, std::size_t count) {
    if (offset > size_ || count > size_ - offset)
        throw Error(name_ + ": " + std::to_string(count) + " bytes at byte " +
                    std::to_string(offset) + " lie past its end (" + std::to_string(size_) +
                    " bytes)");
    std::vector<std::uint8_t> bytes(count);
    readExactly(bytes.data(), count, offset);
    return bytes;
}

} // namespace vlt
