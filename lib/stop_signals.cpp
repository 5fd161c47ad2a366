#include "lib/stop_signals.h"

#include <csignal>

namespace stopsignals {

namespace {

volatile std::sig_atomic_t last = 0;

void note(int signal) {
    last = signal;
}

} // namespace

void catchSignals(std::initializer_list<int> signals, int flags) {
    struct sigaction action {};
    action.sa_handler = note;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const int signal : signals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int caught() {
    return last;
}

} // namespace stopsignals
