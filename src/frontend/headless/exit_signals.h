// A terminal's way of closing the program: SIGINT, SIGTERM and SIGHUP end pavlor-cli as "Exit"
// does (the game saved where asked, engines told to quit and ended), not in the middle of a step.
#pragma once

namespace pavlor {

class HeadlessFrontEnd;

// Call on the main thread before any other thread starts: the signals are blocked in every thread
// started afterwards and taken by one watcher thread, which hands the exit to the main loop.
// Child processes get the usual signal mask back when they start.
void StartExitSignalWatcher(HeadlessFrontEnd& frontEnd);

}  // namespace pavlor
