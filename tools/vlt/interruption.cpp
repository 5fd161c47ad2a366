#include "vlt/interruption.h"

#include "lib/stop_signals.h"

#include <csignal>

namespace vlt {

// A hangup too: vlt stops at the next photo, record or file either way.
void catchStopSignals() {
    stopsignals::catchSignals({SIGINT, SIGTERM, SIGHUP}, 0);
}

int stopSignal() {
    return stopsignals::caught();
}

void stopIfSignalled() {
    if (const int signal = stopSignal(); signal != 0) throw Interrupted{signal};
}

} // namespace vlt
