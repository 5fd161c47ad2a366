#include "platform/music_mod.h"

#include <cstdio>
#include <cstring>

namespace music_mod {

namespace {

constexpr size_t TitleBytes = 20;
constexpr size_t SampleHeaderBytes = 30;
constexpr size_t SampleNameBytes = 22;

uint32_t word(const uint8_t* p) {
    return (uint32_t{p[0]} << 8) | p[1];
}

struct Tag {
    const char text[5];
    int channels;
};
constexpr Tag Tags[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};

bool printableText(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0 && (p[i] < 0x20 || p[i] > 0x7E)) return false;
    return true;
}

// An untagged module has nothing that says what it is, so the 15-sample
// layout is taken only when every field holds what a tracker could have
// written there; otherwise any file of 600 bytes or more would pass.
bool plausible15(const uint8_t* head) {
    if (!printableText(head, TitleBytes)) return false;
    for (int i = 0; i < 15; ++i) {
        const uint8_t* s = head + TitleBytes + i * SampleHeaderBytes;
        if (!printableText(s, SampleNameBytes)) return false;
        const uint32_t length = word(s + 22);
        if (s[24] > 0x0F || s[25] > 64 || length > 0x8000) return false;
        // Early trackers stored the loop start in bytes, so allow twice the length.
        if (length != 0 && word(s + 26) + word(s + 28) > 2 * length) return false;
    }
    const uint8_t* song = head + TitleBytes + 15 * SampleHeaderBytes;
    if (song[0] == 0 || song[0] > 128) return false;
    for (int i = 0; i < 128; ++i)
        if (song[2 + i] > 63) return false;
    return true;
}

// The formats that later trackers saved and people most often mistake for
// MOD, by the signature each carries at the start of its file.
const char* otherFormat(const uint8_t* head, size_t available) {
    auto has = [&](size_t at, const char* text) {
        const size_t n = std::strlen(text);
        return available >= at + n && std::memcmp(head + at, text, n) == 0;
    };
    if (has(0, "Extended Module: ")) return "an XM module";
    if (has(44, "SCRM")) return "an S3M module";
    if (has(0, "IMPM")) return "an IT module";
    return nullptr;
}

void fill(Layout& layout, const uint8_t* head, int sampleCount, int channels) {
    layout.valid = true;
    layout.sampleCount = sampleCount;
    layout.channels = channels;
    const size_t songOffset = TitleBytes + sampleCount * SampleHeaderBytes;
    layout.headBytes = songOffset + 2 + 128 + (sampleCount == 31 ? 4 : 0);
    int highest = 0;
    for (int i = 0; i < 128; ++i)
        if (head[songOffset + 2 + i] > highest) highest = head[songOffset + 2 + i];
    layout.patternCount = highest + 1;
    layout.patternBytes = layout.patternCount * RowsPerPattern * channels * BytesPerCell;
    layout.sampleTotal = 0;
    for (int i = 0; i < sampleCount; ++i) {
        layout.sampleBytes[i] = 2 * word(head + TitleBytes + i * SampleHeaderBytes + 22);
        layout.sampleTotal += layout.sampleBytes[i];
    }
    layout.fileBytes = layout.headBytes + layout.patternBytes + layout.sampleTotal;
}

} // namespace

Layout describe(const uint8_t* head, size_t available) {
    Layout layout;
    if (available >= HeadBytes) {
        for (const Tag& tag : Tags) {
            if (std::memcmp(head + TagOffset, tag.text, 4) == 0) {
                const uint8_t* song = head + TitleBytes + 31 * SampleHeaderBytes;
                if (song[0] == 0 || song[0] > 128) {
                    std::snprintf(layout.reason, sizeof layout.reason,
                                  "tagged \"%.4s\" but the song length is %d", tag.text, song[0]);
                    return layout;
                }
                for (int i = 0; i < 128; ++i) {
                    if (song[2 + i] > 127) {
                        std::snprintf(layout.reason, sizeof layout.reason,
                                      "tagged \"%.4s\" but order %d names pattern %d", tag.text, i,
                                      song[2 + i]);
                        return layout;
                    }
                }
                fill(layout, head, 31, tag.channels);
                layout.octa = tag.channels == 8 && tag.text[0] == 'O';
                return layout;
            }
        }
    }
    if (available >= HeadBytes15 && plausible15(head)) {
        fill(layout, head, 15, 4);
        return layout;
    }
    layout.otherFormat = otherFormat(head, available);
    if (available < HeadBytes15) {
        std::snprintf(layout.reason, sizeof layout.reason, "only %zu bytes", available);
    } else if (available < HeadBytes) {
        std::snprintf(layout.reason, sizeof layout.reason, "only %zu bytes and no 15-sample header",
                      available);
    } else {
        char tag[5];
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = head[TagOffset + i];
            tag[i] = c >= 0x20 && c <= 0x7E && c != '"' ? static_cast<char>(c) : '?';
        }
        tag[4] = 0;
        std::snprintf(layout.reason, sizeof layout.reason,
                      "unknown tag \"%.4s\" and no 15-sample header", tag);
    }
    return layout;
}

} // namespace music_mod
