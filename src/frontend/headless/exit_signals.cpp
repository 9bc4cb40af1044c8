#include "frontend/headless/exit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "controller/game_end.h"
#include "frontend/headless/headless_front_end.h"

namespace pavlor {

namespace {
sigset_t ExitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void WatchExitSignals(HeadlessFrontEnd* frontEnd, sigset_t set) {
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        // A second signal while the exit runs finds the loop quitting and changes nothing.
        frontEnd->RunOnMainThread([] { ExitProgram(0); });
    }
}
}  // namespace

void StartExitSignalWatcher(HeadlessFrontEnd& frontEnd) {
    sigset_t set = ExitSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread(WatchExitSignals, &frontEnd, set).detach();
}

}  // namespace pavlor
