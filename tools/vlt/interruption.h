// Ctrl+C, SIGTERM and SIGHUP while vlt writes: the work stops at the next
// file, record or photo, every temporary file and folder is taken away as
// any failure takes it away, and vlt exits as the signal would have ended
// it (130, 143, 129), leaving each output as it was.
#pragma once

namespace vlt {

// Thrown where the work notices a stop signal. Not an Error: nothing that
// collects the faults of a run takes it for one of them.
struct Interrupted {
    int signal;
};

// Notes SIGINT, SIGTERM and SIGHUP from now on, each unless it was ignored
// when vlt started (nohup, a background job of a shell without job control).
void catchStopSignals();

// The stop signal caught, or 0.
int stopSignal();

// Throws Interrupted once a stop signal came.
void stopIfSignalled();

} // namespace vlt
