// The main menu. Every excursion (a slide show or a text) returns here and
// the menu is drawn afresh from the top of showMenu's outer loop; nothing an
// excursion drew survives in rows 0..476, and the highlight stays where it was.
#include "dataset/data.h"
#include "photo/photo.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"
#include "textpages/textpages.h"

namespace {

constexpr uint8_t LabelPlaneMask = 0x04;             // labels live in plane 2 alone
constexpr uint16_t MenuBackgroundShownBytes = 38160; // rows 0..476
constexpr uint32_t ScreenBytes = ScreenRows * ScreenRowBytes;
constexpr uint16_t FirstLabelCell = data::LabelBlockTop * 80 + data::LabelBlockLeft / 8;
constexpr uint16_t LabelRowStride = GlyphRowStride;

void openSlideShow(uint16_t listOffset) {
    currentList = &data::PhotoLists[listOffset];
    fadeOut(data::MenuPalette);
    runSlideShow(); // ends in leavePhotoScreen: mode 12h, every colour black
}

void openText(uint16_t offset) {
    textStartOffset = offset;
    fadeOut(data::MenuPalette);
    vga::setMapMask(0x0F);
    vga::fillBytes(0, 0, ScreenBytes);
    drawTextBanner();
    fadeIn(data::TextPalette);
    runTextPageReader();
    // Entries 0..15 are black again, so the menu is redrawn unseen without
    // a mode set; rows 477..479 keep the banner's bottom rows.
    fadeOut(data::TextPalette);
}

// One menu pass: reads keys until an excursion has come back (then the
// caller draws the menu afresh) or Esc ends the program.
void runMenuLoop() {
    for (;;) {
        waitRetrace();
        dos::flushKeyboard(); // drops type-ahead and the auto-repeat of a held key
        const uint8_t scan = bios::scanCode(bios::waitKey());
        switch (scan) {
        case bios::scan::Up:
        case bios::scan::Down:
            moveMenuSelection(scan);
            break;
        case bios::scan::Enter: {
            const data::MenuAction& action = data::MenuActionTable[menuSelection];
            if (action.kind == data::RowKind::SlideShow) {
                openSlideShow(action.value);
                return;
            }
            if (action.kind == data::RowKind::Text) {
                openText(action.value);
                return;
            }
            break;
        }
        case bios::scan::Esc:
            leaveProgram();
        default:
            break;
        }
    }
}

} // namespace

uint16_t menuSelection;

void loadMenu() {
    menuSelection = data::MenuStartRow;
}

void prepareMenuScreen() {
    screenOff();
    bios::setVideoMode(0x12);
    loadPalette16(data::MenuPalette);
    clearDac(); // the menu is drawn unseen and then faded in
    screenOn();
}

[[noreturn]] void showMenu() {
    // A loop, not a call back into showMenu from each excursion: coming back
    // to the menu any number of times leaves the stack as it was.
    for (;;) {
        for (int k = 0; k < 4; ++k) {
            vga::setMapMask(static_cast<uint8_t>(1 << k));
            vga::copyBytes(0, data::MenuBackground[k], MenuBackgroundShownBytes);
        }
        for (int row = 0; row < data::MenuRows; ++row)
            drawMenuRow(row, false);
        drawMenuRow(menuSelection, true);
        fadeIn(data::MenuPalette);
        runMenuLoop();
    }
}

void drawMenuRow(int row, bool highlighted) {
    uint16_t cell = static_cast<uint16_t>(FirstLabelCell + LabelRowStride * row);
    for (int column = 0; column < data::MenuColumns; ++column, ++cell) {
        const int glyph = data::MenuLabelTable[row][column] - 32;
        vga::setMapMask(LabelPlaneMask);
        if (highlighted)
            drawGlyphInverted(glyph, cell);
        else
            drawGlyph(glyph, cell);
    }
}

// No wrap-around; the blank rows are passed over like any other.
void moveMenuSelection(uint8_t scanCode) {
    if (scanCode == bios::scan::Down) {
        if (menuSelection == data::MenuRows - 1) return;
        drawMenuRow(menuSelection, false);
        ++menuSelection;
    } else {
        if (menuSelection == 0) return;
        drawMenuRow(menuSelection, false);
        --menuSelection;
    }
    drawMenuRow(menuSelection, true);
}
