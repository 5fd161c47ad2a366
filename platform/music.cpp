// The player's operations as the program calls them, on the sound card of the
// current machine.
#include "platform/music.h"

#include "platform/machine.h"
#include "platform/music_card.h"

namespace music {

uint16_t soundPort = 0;
uint16_t musicStatus = 1;

namespace {
platform::MusicCard& card() {
    return platform::current().musicCard();
}
} // namespace

void musicInit() {
    card().init(soundPort);
}
void musicSetDefaults() {
    card().setDefaults();
}
void musicLoad(const char* fileName) {
    musicStatus = card().load(fileName);
}
void musicStart() {
    card().start();
}
void musicStop() {
    card().stop();
}
void musicFree() {
    card().release();
}

} // namespace music
