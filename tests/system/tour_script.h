// The key script of a full tour of the program: every menu row opened, every
// photo of every list reached and the way back to the first, every text paged
// to its end, then Esc. Built from the photo lists themselves, so that a list
// that grows or shrinks keeps the tour complete; the benchmarks and the system
// tests share it.
#pragma once
#include <string>

#include "data/tables.h"

namespace tour {

inline constexpr int MenuRows = 25;
inline constexpr int StartRow = 6;

// What Enter on each row opens: a photo list by its place in PhotoLists, a
// text by its page count, or nothing.
struct Row {
    enum Kind { Nothing, Photos, Text } kind;
    int value;
};
// clang-format off
inline constexpr Row Rows[MenuRows] = {
    {Row::Photos, 0},  {Row::Photos, 1},  {Row::Photos, 2},  {Row::Photos, 3},  {Row::Photos, 4},
    {Row::Nothing, 0},
    {Row::Text, 1},    {Row::Text, 1},    {Row::Text, 4},    {Row::Text, 3},    {Row::Text, 2},
    {Row::Nothing, 0},
    {Row::Photos, 5},  {Row::Photos, 6},  {Row::Photos, 7},  {Row::Photos, 8},
    {Row::Photos, 9},  {Row::Photos, 10}, {Row::Photos, 11}, {Row::Photos, 12},
    {Row::Nothing, 0},
    {Row::Photos, 13}, {Row::Photos, 14}, {Row::Photos, 15}, {Row::Photos, 16},
};
// clang-format on

// The number of photos in the n-th list of PhotoLists.
constexpr int listLength(int n) {
    int at = 0;
    while (n-- > 0)
        while (data::PhotoLists[at++] != 0xFF) {
        }
    int length = 0;
    while (data::PhotoLists[at + length] != 0xFF)
        ++length;
    return length;
}

// The tokens after the start-up prompt, one key each: Up to row 0, then each
// row in turn, then Esc in the menu at row 24.
inline std::string menuTour() {
    std::string keys;
    auto add = [&keys](const char* key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            keys += key;
            keys += ' ';
        }
    };
    add("Up", StartRow);
    for (int row = 0; row < MenuRows; ++row) {
        const Row& r = Rows[row];
        add("Enter");
        if (r.kind == Row::Photos) {
            const int photos = listLength(r.value);
            add("Equals", photos - 1);
            add("Minus", photos - 1);
            add("Esc");
        } else if (r.kind == Row::Text) {
            add("Down", r.value - 1);
            add("Esc");
        }
        if (row + 1 < MenuRows) add("Down");
    }
    add("Esc");
    return keys;
}

// The whole script: `prompt` answers the start-up prompt ("1": no music,
// "2": the card at 220h).
inline std::string fullTour(const char* prompt = "1") {
    return std::string(prompt) + " " + menuTour();
}

} // namespace tour
