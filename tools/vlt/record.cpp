#include "vlt/record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vlt {

std::array<std::uint8_t, HeaderSize> makeHeader(std::size_t photoNumber) {
    std::array<std::uint8_t, HeaderSize> header{'V', 'L', 'T', 'P', 1, 0, 0, 0, 0, 0};
    header[6] = std::uint8_t(photoNumber & 0xFF);
    header[7] = std::uint8_t((photoNumber >> 8) & 0xFF);
    return header;
}

void serialise(const Record& record, std::span<std::uint8_t, RecordSize> out) {
    std::copy(record.header.begin(), record.header.end(), out.begin());
    std::copy(record.palette.begin(), record.palette.end(), out.begin() + PaletteOffset);
    std::copy(record.pixels.begin(), record.pixels.end(), out.begin() + PixelOffset);
}

Record deserialise(std::span<const std::uint8_t, RecordSize> in) {
    Record record;
    std::copy_n(in.begin(), HeaderSize, record.header.begin());
    std::copy_n(in.begin() + PaletteOffset, PaletteSize, record.palette.begin());
    std::copy_n(in.begin() + PixelOffset, PixelCount, record.pixels.begin());
    return record;
}

PhotoFile readPhotoFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw Error(path.string() + ": is a folder, not a photo file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path.string() + ": cannot open: " + std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw Error(path.string() + ": read error");

    PhotoFile file;
    file.size = bytes.size();
    const std::size_t whole = bytes.size() / RecordSize;
    file.trailingBytes = bytes.size() % RecordSize;
    file.records.reserve(whole);
    for (std::size_t i = 0; i < whole; ++i)
        file.records.push_back(deserialise(
            std::span<const std::uint8_t, RecordSize>(bytes.data() + i * RecordSize, RecordSize)));
    return file;
}

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
    std::string pattern = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw Error(path.string() + ": cannot create a file in " + dir.string() + ": " +
                    std::strerror(errno));
    const std::string tmp(name.data());
    auto fail = [&](const std::string& what) {
        const int saved = errno;
        ::close(fd);
        std::remove(tmp.c_str());
        throw Error(path.string() + ": " + what + ": " + std::strerror(saved));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write failed");
        }
        done += std::size_t(n);
    }
    // mkstemp makes the file private; a photo file is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0 && errno != EINVAL) fail("write failed");
    if (::close(fd) != 0) {
        std::remove(tmp.c_str());
        throw Error(path.string() + ": write failed: " + std::strerror(errno));
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        std::remove(tmp.c_str());
        throw Error(path.string() + ": cannot replace: " + std::strerror(saved));
    }
}

void writePhotoFile(const std::filesystem::path& path, std::span<const Record> records) {
    std::vector<std::uint8_t> bytes(records.size() * RecordSize);
    for (std::size_t i = 0; i < records.size(); ++i)
        serialise(records[i],
                  std::span<std::uint8_t, RecordSize>(bytes.data() + i * RecordSize, RecordSize));
    writeFileAtomically(path, bytes);
}

} // namespace vlt
