// A 16-bit stereo PCM WAV file at the machine's sample rate, written as the
// sound is rendered; the sizes in the header are filled in when it is finished.
// Into a pipe (a player, an encoder) the header says "as long as the stream".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace host {

class WavWriter {
  public:
    static constexpr int SampleRate = platform::AudioSampleRate;
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, std::string& error);
    // Interleaved left/right samples, native endian; stored little endian.
    bool write(const int16_t* stereo, size_t frames);
    // Fills in the header with the sound the file holds; further writes are
    // refused.
    bool finish(std::string& error);
    // The frames handed to write(), whether or not they reached the file.
    uint64_t framesWritten() const { return frames_; }
    bool isOpen() const { return file_ != nullptr; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t frames_ = 0;
    bool failed_ = false;
    bool streamed_ = false; // a pipe, socket or device: the header is never rewritten
};

} // namespace host
