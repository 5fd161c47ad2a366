// Stop signals noted instead of ending the process at once, so that a
// program can finish or remove what it was writing and then exit as the
// signal asks (128 + its number).
#pragma once
#include <initializer_list>

namespace stopsignals {

// Catches each of `signals` with the sigaction flags given; a signal that
// was ignored when the process started (a background job, nohup) is left
// ignored.
void catchSignals(std::initializer_list<int> signals, int flags);

// The last signal caught, or 0.
int caught();

} // namespace stopsignals
