// Temporary stand-ins for the music:: operations until the machine lands
// (they reach the card through platform::current()).
#include "platform/music.h"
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
