// What the player learns from the head of a MOD module before it reads the
// rest: which kind it is, how many channels and patterns, how big the samples
// are, and so how many bytes the whole file must have.
#pragma once
#include <cstddef>
#include <cstdint>

namespace music_mod {

inline constexpr size_t HeadBytes = 1084;  // title, 31 samples, order list, tag
inline constexpr size_t HeadBytes15 = 600; // title, 15 samples, order list
inline constexpr size_t TagOffset = 1080;
inline constexpr size_t RowsPerPattern = 64;
inline constexpr size_t BytesPerCell = 4;

struct Layout {
    bool valid = false;
    char reason[96] = {}; // why it is not a MOD module, when not valid
    // When not valid and the head is that of another tracker's format: what
    // it is ("an XM module"), so that the person is told to convert it.
    const char* otherFormat = nullptr;
    int sampleCount = 0;  // 15 or 31
    int channels = 0;     // 4, 6 or 8
    bool octa = false;    // tagged "OCTA": libxmp wants it read as "8CHN"
    size_t headBytes = 0; // everything before the first pattern
    int patternCount = 0;
    size_t patternBytes = 0;
    uint32_t sampleBytes[31] = {};
    size_t sampleTotal = 0;
    size_t fileBytes = 0; // head + patterns + samples; trailing bytes beyond are ignored
};

// `head` holds the first `available` bytes of the file (at most HeadBytes are looked at).
Layout describe(const uint8_t* head, size_t available);

} // namespace music_mod
