#include "vlt/interruption.h"

#include <csignal>
#include <initializer_list>

namespace vlt {

namespace {

volatile std::sig_atomic_t caught = 0;

void note(int signal) {
    caught = signal;
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int stopSignal() {
    return caught;
}

void stopIfSignalled() {
    if (const int signal = caught; signal != 0) throw Interrupted{signal};
}

} // namespace vlt
