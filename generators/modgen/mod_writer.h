// A small writer of MOD modules: the sample module generator composes with it,
// and the music tests build their fixtures with it. Header-only so that the
// tests need no library of the tool.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace modwriter {

// ProTracker periods at finetune 0, C-1 to B-3. Note numbers count semitones
// from C-1 (0) to B-3 (35).
inline constexpr std::array<uint16_t, 36> Periods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

inline constexpr int RowsPerPattern = 64;

struct Sample {
    std::string name;
    std::vector<int8_t> data; // even length: MOD counts in words
    uint8_t volume = 64;
    int8_t finetune = 0;     // -8..7
    uint32_t loopStart = 0;  // bytes, even
    uint32_t loopLength = 0; // bytes, even; 0 = one-shot
};

struct Cell {
    uint8_t note = 0xFF; // semitones from C-1, 0xFF = none
    uint8_t sample = 0;  // 1-based, 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct Pattern {
    explicit Pattern(int channels) : channels(channels), cells(RowsPerPattern * channels) {}
    Cell& at(int row, int channel) { return cells[row * channels + channel]; }
    const Cell& at(int row, int channel) const { return cells[row * channels + channel]; }
    int channels;
    std::vector<Cell> cells;
};

struct Module {
    std::string title;
    std::string tag = "M.K."; // empty: an untagged 15-sample module
    int channels = 4;
    std::vector<Sample> samples; // up to 31 (15 when untagged)
    std::vector<uint8_t> order;  // 1..128 entries
    uint8_t restart = 0;
    std::vector<Pattern> patterns;
};

namespace detail {
inline void putName(std::vector<uint8_t>& out, const std::string& name, size_t size) {
    for (size_t i = 0; i < size; ++i)
        out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}
inline void putWord(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
} // namespace detail

// The module as a file. Pattern count is what the order list refers to, as
// trackers do: patterns beyond the highest one in the order list are dropped.
inline std::vector<uint8_t> write(const Module& module) {
    std::vector<uint8_t> out;
    const size_t sampleSlots = module.tag.empty() ? 15 : 31;
    detail::putName(out, module.title, 20);
    for (size_t i = 0; i < sampleSlots; ++i) {
        const Sample empty{};
        const Sample& s = i < module.samples.size() ? module.samples[i] : empty;
        detail::putName(out, s.name, 22);
        detail::putWord(out, static_cast<uint32_t>(s.data.size() / 2));
        out.push_back(static_cast<uint8_t>(s.finetune & 0x0F));
        out.push_back(s.volume);
        if (s.loopLength >= 2) {
            detail::putWord(out, s.loopStart / 2);
            detail::putWord(out, s.loopLength / 2);
        } else {
            detail::putWord(out, 0);
            detail::putWord(out, 1);
        }
    }
    out.push_back(static_cast<uint8_t>(module.order.size()));
    out.push_back(module.restart);
    uint8_t highest = 0;
    for (size_t i = 0; i < 128; ++i) {
        const uint8_t p = i < module.order.size() ? module.order[i] : 0;
        highest = std::max(highest, p);
        out.push_back(p);
    }
    for (char c : module.tag)
        out.push_back(static_cast<uint8_t>(c));
    for (size_t p = 0; p <= highest; ++p) {
        const Pattern blank(module.channels);
        const Pattern& pattern = p < module.patterns.size() ? module.patterns[p] : blank;
        for (int row = 0; row < RowsPerPattern; ++row) {
            for (int ch = 0; ch < module.channels; ++ch) {
                const Cell& c = pattern.at(row, ch);
                const uint16_t period = c.note < Periods.size() ? Periods[c.note] : 0;
                out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (period >> 8)));
                out.push_back(static_cast<uint8_t>(period));
                out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
                out.push_back(c.param);
            }
        }
    }
    for (size_t i = 0; i < sampleSlots && i < module.samples.size(); ++i) {
        const auto& data = module.samples[i].data;
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(data.data()),
                   reinterpret_cast<const uint8_t*>(data.data()) + data.size());
    }
    return out;
}

} // namespace modwriter
