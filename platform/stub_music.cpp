// Temporary stand-ins until the music component lands.
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/music_card.h"
namespace music {
uint16_t soundPort = 0;
uint16_t musicStatus = 1;
void musicInit() {}
void musicSetDefaults() {}
void musicLoad(const char*) {}
void musicStart() {}
void musicStop() {}
void musicFree() {}
} // namespace music
namespace platform {
struct MusicCard::State {};
MusicCard::MusicCard(const MachineConfig&) {}
MusicCard::~MusicCard() = default;
void MusicCard::reset() {}
void MusicCard::render(int16_t* stereo, size_t frames) { for (size_t i = 0; i < frames * 2; ++i) stereo[i] = 0; }
bool MusicCard::playing() const { return false; }
} // namespace platform
