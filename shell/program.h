// What the world outside the program needs of it: the two entry points, the
// size of its image for the DOS loader, and the files it reads. This is
// all a host's main() includes; the rest of the program stays out of sight.
#pragma once
#include <cstdint>

// Sets every variable of the program to its initial value, as loading the
// program from disk does. Calls the other parts' load functions too.
void loadProgram();
// The program's entry: start-up, then the main menu. Never returns.
[[noreturn]] void programEntry();

// The bytes the loader places behind the program segment prefix: the
// built-in data blocks and the code.
extern const uint32_t programImageBytes;
// The photo file the program opens in its current directory.
extern const char* const programPhotoFile;
// The module the program plays, from the same directory.
extern const char* const programModuleFile;
