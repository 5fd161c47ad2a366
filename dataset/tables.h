// The small built-in tables, kept as constexpr C++.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace data {

// Ten CRT Controller (index, value) pairs of the 320x240 photo screen, in
// the order they are written.
inline constexpr uint8_t PhotoCrtcTable[20] = {
    0x06, 0x0D, 0x07, 0x3E, 0x09, 0x41, 0x10, 0xEA, 0x11, 0xAC,
    0x12, 0xDF, 0x14, 0x00, 0x15, 0xE7, 0x16, 0x06, 0x17, 0xE3,
};

inline constexpr char PhotoFileName[11] = "report.vlt";
inline constexpr char ModuleFileName[12] = "amu-liz.mod";

// The emblem's cube: edge 50 centred on the origin, the face z = 25 first.
inline constexpr int16_t EmblemVertices[8][3] = {
    {25, 25, 25},  {25, -25, 25},  {-25, -25, 25},  {-25, 25, 25},
    {25, 25, -25}, {25, -25, -25}, {-25, -25, -25}, {-25, 25, -25},
};

// Drawn in this order: the near face, the four edges across, the far face.
inline constexpr int16_t EmblemEdges[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
};

namespace detail {

// sin(2*pi*i/256) by its Taylor series on the first quarter turn, folded by
// symmetry; a plain series keeps the table a constant expression on any
// compiler, and it is exact to far below the rounding step of 1/127.
constexpr double quarterTurnSine(int i) {
    const double x = 2.0 * 3.14159265358979323846 * i / 256.0;
    double term = x, sum = x;
    for (int k = 1; k < 12; ++k) {
        term *= -x * x / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

constexpr int8_t sineEntry(int i) {
    i %= 256;
    const bool negative = i >= 128;
    i %= 128;
    const double v = 127.0 * quarterTurnSine(i <= 64 ? i : 128 - i);
    const auto rounded = static_cast<int8_t>(static_cast<int>(v + 0.5));
    return negative ? static_cast<int8_t>(-rounded) : rounded;
}

template <class> struct SineTableOf;
template <std::size_t... I> struct SineTableOf<std::index_sequence<I...>> {
    static constexpr int8_t values[sizeof...(I)] = {sineEntry(static_cast<int>(I))...};
};

} // namespace detail

// Entry i is 127*sin(2*pi*i/256) rounded; entries 256..319 repeat 0..63 so
// that the cosine of angle a is entry a + 64 without a wrap.
inline constexpr const int8_t (&EmblemSineTable)[320] =
    detail::SineTableOf<std::make_index_sequence<320>>::values;

static_assert(sizeof(EmblemSineTable) == 320);
static_assert(EmblemSineTable[0] == 0 && EmblemSineTable[1] == 3 && EmblemSineTable[2] == 6);
static_assert(EmblemSineTable[16] == 49 && EmblemSineTable[32] == 90);
static_assert(EmblemSineTable[48] == 117 && EmblemSineTable[64] == 127);
static_assert(EmblemSineTable[128] == 0 && EmblemSineTable[160] == -90);
static_assert(EmblemSineTable[192] == -127 && EmblemSineTable[255] == -3);
static_assert(EmblemSineTable[256] == 0 && EmblemSineTable[319] == EmblemSineTable[63]);

} // namespace data
