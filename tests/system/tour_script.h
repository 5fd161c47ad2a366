// The key script of a full tour of the program: every menu row opened, every
// photo of every list reached and the way back to the first, every text paged
// to its end, then Esc. Built from the menu's row actions, the photo lists and
// the texts themselves, so that the tour stays complete whatever the data set
// holds; the benchmarks and the system tests share it.
#pragma once
#include <string>

#include "dataset/data.h"
#include "shell/shell.h"

namespace tour {

// The number of photos in the list at `offset` in PhotoLists.
inline int listLength(int offset) {
    int length = 0;
    while (data::PhotoLists[offset + length] != 0xFF)
        ++length;
    return length;
}

// The pages of the text at `offset` in TextPageBlock: one after every 25th
// line, and the one the end of the text is met on.
inline int pageCount(int offset) {
    int lines = 0;
    for (const uint8_t* p = data::TextPageBlock + offset; *p != 0x00; ++p)
        lines += *p == 0xFF;
    return lines / 25 + 1;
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
    add("Up", data::MenuStartRow);
    for (int row = 0; row < data::MenuRows; ++row) {
        const data::MenuAction& action = data::MenuActionTable[row];
        add("Enter");
        if (action.kind == data::RowKind::SlideShow) {
            const int photos = listLength(action.value);
            add("Equals", photos - 1);
            add("Minus", photos - 1);
            add("Esc");
        } else if (action.kind == data::RowKind::Text) {
            add("Down", pageCount(action.value) - 1);
            add("Esc");
        }
        if (row + 1 < data::MenuRows) add("Down");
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
