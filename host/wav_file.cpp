#include "host/wav_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace host {
namespace {

void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void put32(uint8_t* at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

constexpr int HeaderSize = 44;

void fillHeader(uint8_t* header, uint64_t frames) {
    // A RIFF file cannot hold more than 4 GB; stop the counts at the limit.
    uint64_t bytes = frames * 4;
    uint32_t data = bytes > 0xFFFFFFFFull - HeaderSize ? 0xFFFFFFFFu - HeaderSize
                                                       : static_cast<uint32_t>(bytes);
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, data + HeaderSize - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1); // PCM
    put16(header + 22, 2);
    put32(header + 24, WavWriter::SampleRate);
    put32(header + 28, WavWriter::SampleRate * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, data);
}

} // namespace

WavWriter::~WavWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // A pipe or a terminal cannot go back to the header: it gets the
    // largest sizes, which players of a stream read as "until it ends".
    struct stat info {};
    streamed_ = ::fstat(::fileno(file_), &info) == 0 &&
                (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode));
    uint8_t header[HeaderSize];
    fillHeader(header, streamed_ ? UINT64_MAX / 4 : 0);
    if (std::fwrite(header, 1, HeaderSize, file_) != HeaderSize) failed_ = true;
    return true;
}

bool WavWriter::write(const int16_t* stereo, size_t frames) {
    if (file_ == nullptr || failed_) return false;
    if constexpr (std::endian::native == std::endian::little) {
        if (std::fwrite(stereo, 4, frames, file_) != frames) failed_ = true;
    } else {
        uint8_t buffer[4096];
        size_t done = 0;
        while (done < frames) {
            size_t n = std::min(frames - done, sizeof buffer / 4);
            for (size_t i = 0; i < n * 2; ++i)
                put16(buffer + 2 * i, static_cast<uint16_t>(stereo[done * 2 + i]));
            if (std::fwrite(buffer, 4, n, file_) != n) failed_ = true;
            done += n;
        }
    }
    frames_ += frames;
    return !failed_;
}

bool WavWriter::finish(std::string& error) {
    if (file_ == nullptr) return true;
    // After a failed write (a full disk) the header describes what the file
    // holds, not what was meant to go into it.
    uint64_t frames = frames_;
    if (std::fflush(file_) != 0) failed_ = true;
    if (streamed_) {
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
        if (failed_) error = "cannot write " + path_ + ": " + std::strerror(errno);
        return !failed_;
    }
    if (failed_ && std::fseek(file_, 0, SEEK_END) == 0) {
        const long size = std::ftell(file_);
        frames =
            std::min<uint64_t>(frames, size > HeaderSize ? uint64_t(size - HeaderSize) / 4 : 0);
    }
    uint8_t header[HeaderSize];
    fillHeader(header, frames);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, HeaderSize, file_) != HeaderSize)
        failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace host
