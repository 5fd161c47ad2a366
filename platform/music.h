// The sound card with its MOD player, the outside component the program
// drives. The names are the component's own.
#pragma once
#include <cstddef>
#include <cstdint>

namespace music {

extern uint16_t soundPort;   // base port, set by the program before musicInit
extern uint16_t musicStatus; // 1 at load, 0 after a successful load, 1 open failed, 3 no memory

void musicInit();
void musicSetDefaults();
void musicLoad(const char* fileName); // result in musicStatus
void musicStart();
void musicStop();
void musicFree();

} // namespace music
