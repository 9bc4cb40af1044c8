// Children whose links were killed are waited for in the background, so none is left a zombie and
// the main thread never waits on an engine that is slow to quit.
#pragma once

#include <sys/types.h>

#include <atomic>

namespace pavlor {

struct ChildReaperState {
    std::atomic<int> termGraceMs{1000};  // after end of file, before SIGTERM
    std::atomic<int> killGraceMs{1000};  // after SIGTERM, before SIGKILL
};
ChildReaperState& childReaper();

// Takes over waiting for pid. With mayTerminate, a child still running after the grace periods
// is sent SIGTERM and then SIGKILL (to its whole process group).
void ReapChildLater(pid_t pid, bool mayTerminate);
// Children handed over and not yet gone.
int ChildrenAwaitingReap();
// Waits up to timeoutMs for every handed-over child to be reaped; true when none is left.
bool WaitForChildrenReaped(int timeoutMs);

}  // namespace pavlor
