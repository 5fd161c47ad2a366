// Start-up and the single way out. Whatever happens, the program ends with
// exit code 0: a module that will not load, a failing photo file and Esc in
// the menu all finish through dos::terminate(0).
#include "dataset/data.h"
#include "dataset/tables.h"
#include "photo/photo.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/music.h"
#include "shell/shell.h"
#include "textpages/textpages.h"

namespace {

// The digit keys 2..9 of the main row choose the card's base port by scan
// code alone, so Shift+digit picks the same port and keypad digits none.
constexpr uint8_t FirstPortKey = bios::scan::Digit2;
constexpr uint8_t LastPortKey = bios::scan::Digit9;
constexpr uint16_t PortKeyTable[LastPortKey - FirstPortKey + 1] = {
    0x220, 0x230, 0x240, 0x250, 0x260, 0x270, 0x280, 0x290,
};

constexpr uint16_t StatusNotEnoughMemory = 3;

// The code segment as the image holds it, beside the data blocks.
constexpr uint32_t CodeBytes = 24 * 1024;

} // namespace

const uint32_t programImageBytes = data::ImageDataBytes + CodeBytes;
const char* const programPhotoFile = data::PhotoFileName;
const char* const programModuleFile = data::ModuleFileName;

void loadProgram() {
    for (uint8_t& level : workingPalette)
        level = 0;
    loadMenu();
    loadPhotoViewer();
    loadTextPages();
}

[[noreturn]] void programEntry() {
    // Keep the prefix, the image, the stack and one paragraph; the rest goes
    // back to DOS for the music player's module. The result does not matter.
    const dos::EntryRegisters entry = dos::entryRegisters();
    dos::resizeMemory(entry.psp, static_cast<uint16_t>(entry.ss - entry.psp + entry.sp / 16 + 1));

    bios::setVideoMode(0x03);
    dos::printString(data::StartBannerText);
    dos::flushKeyboard(); // only a key pressed after the prompt counts
    const uint8_t scan = bios::scanCode(bios::waitKey());
    if (scan >= FirstPortKey && scan <= LastPortKey) {
        music::soundPort = PortKeyTable[scan - FirstPortKey];
        startMusic();
    }

    prepareMenuScreen();
    showMenu();
}

void startMusic() {
    music::musicInit();
    music::musicSetDefaults();
    music::musicLoad(data::ModuleFileName);
    if (music::musicStatus != 0) {
        // Before any graphics mode: the message stands alone on a cleared
        // text screen. Nothing was started, so nothing is stopped.
        bios::setVideoMode(0x03);
        dos::printString(music::musicStatus == StatusNotEnoughMemory ? data::NotEnoughMemoryText
                                                                     : data::FileNotFoundText);
        dos::terminate(0);
    }
    music::musicStart();
}

void stopMusic() {
    music::musicStop();
    music::musicFree();
}

[[noreturn]] void leaveProgram() {
    // Whatever screen is up, the fade starts from the menu's colours: from
    // the photo screen that steps entries 0..15 from the menu's values down.
    fadeOut(data::MenuPalette);
    if (music::musicStatus == 0) stopMusic(); // 0 only once a module loaded
    bios::setVideoMode(0x03);
    dos::printString(data::ExitScreenText);
    dos::terminate(0);
}
