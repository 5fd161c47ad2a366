// The window host (or the headless one, with --headless) running the test
// program, so that the window can be tried before and apart from the real
// program. The options are vellorum's own.
#include "host/vellorum.h"
#include "pattern_program.h"

#include <cstdlib>

int main(int argc, char** argv) {
    host::ProgramEntryPoints program;
    program.load = pattern::load;
    // PATTERN_CYCLING: a picture that changes at every retrace.
    program.entry =
        std::getenv("PATTERN_CYCLING") != nullptr ? pattern::cyclingEntry : pattern::waitingEntry;
    return host::runVellorum(argc, argv, program);
}
