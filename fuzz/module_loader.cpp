// The module loader on any bytes: the kind check on the file's head, then
// the whole load through the music component (DOS file and memory, the
// card's sample memory, libxmp), and, when it loads, a few buffers of sound.
#include "fuzz_support.h"

#include "platform/dos.h"
#include "platform/music.h"
#include "platform/music_mod.h"

namespace {

fuzz::QuietHost host;
bool loadedAtAll = false;

void loadAndPlay() {
    const dos::EntryRegisters r = dos::entryRegisters();
    dos::resizeMemory(r.psp, static_cast<uint16_t>(r.ss + r.sp / 16 - r.psp + 1));
    music::soundPort = 0x220;
    music::musicInit();
    music::musicSetDefaults();
    music::musicLoad("amu-liz.mod");
    FUZZ_CHECK(music::musicStatus == 0 || music::musicStatus == 1 || music::musicStatus == 3);
    loadedAtAll = music::musicStatus == 0;
    if (!loadedAtAll) return;
    music::musicStart();
    static int16_t sound[2 * 2048];
    for (int i = 0; i < 4; ++i)
        platform::current().renderAudio(sound, 2048);
    music::musicStop();
    music::musicFree();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const music_mod::Layout layout = music_mod::describe(data, size);
    if (layout.valid) {
        FUZZ_CHECK(layout.sampleCount == 15 || layout.sampleCount == 31);
        FUZZ_CHECK(layout.channels == 4 || layout.channels == 6 || layout.channels == 8);
        FUZZ_CHECK(layout.patternCount >= 1 && layout.patternCount <= 128);
        FUZZ_CHECK(layout.fileBytes == layout.headBytes + layout.patternBytes + layout.sampleTotal);
    } else {
        FUZZ_CHECK(layout.reason[0] != 0);
    }

    fuzz::writeFile("amu-liz.mod", data, size);
    host.retraces = 0;
    loadedAtAll = false;
    platform::ProgramFunctions program(nullptr, loadAndPlay);
    fuzz::machine(host).run(program);
    // Nothing the kind check refuses gets loaded.
    if (loadedAtAll) FUZZ_CHECK(layout.valid && size >= layout.fileBytes);
    return 0;
}
