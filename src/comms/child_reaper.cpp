/*
 * Collects exited child processes on a detached background thread, with optional signals for those
 * that linger. ReapChildLater queues a child and starts the thread if none runs; the thread sweeps
 * the list about every 10 ms and ends once it is empty. One mutex guards the list and the running
 * flag, and the condition variable tells waiters after each sweep.
 */
#include "comms/child_reaper.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pavlor {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PollInterval = std::chrono::milliseconds(10);

struct PendingChild {
    pid_t pid;
    bool mayTerminate;
    Clock::time_point handedOver;
    int signalsSent = 0;
};

// Shared with the reaper thread, which may still run while the program ends: never destroyed.
struct Reaper {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PendingChild> children;
    bool threadRunning = false;
};

Reaper& TheReaper() {
    static Reaper* reaper = new Reaper;
    return *reaper;
}

// With WNOHANG, waitpid gives 0 while the child still runs. ECHILD means there is nothing left to
// wait for, so that counts as gone too.
bool Gone(pid_t pid) {
    pid_t result = waitpid(pid, nullptr, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

// With both graces at 1000 ms, SIGTERM goes out 1 s after the hand-over and SIGKILL at 2 s. The
// negative pid addresses the process group.
void SignalIfOverdue(PendingChild& child, Clock::time_point now) {
    if (!child.mayTerminate || child.signalsSent >= 2) return;
    const auto& grace = childReaper();
    auto termAt = child.handedOver + std::chrono::milliseconds(grace.termGraceMs.load());
    auto killAt = termAt + std::chrono::milliseconds(grace.killGraceMs.load());
    if (child.signalsSent == 0 && now >= termAt) {
        kill(-child.pid, SIGTERM);
        child.signalsSent = 1;
    }
    if (child.signalsSent == 1 && now >= killAt) {
        kill(-child.pid, SIGKILL);
        child.signalsSent = 2;
    }
}

// Called with the lock held.
void Sweep(std::vector<PendingChild>& children) {
    auto now = Clock::now();
    std::erase_if(children, [now](PendingChild& child) {
        if (Gone(child.pid)) return true;
        SignalIfOverdue(child, now);
        return false;
    });
}

void ReaperLoop() {
    Reaper& reaper = TheReaper();
    std::unique_lock lock(reaper.mutex);
    while (!reaper.children.empty()) {
        Sweep(reaper.children);
        reaper.changed.notify_all();
        // The wait releases the mutex, which lets other threads add children or read the count
        // between sweeps.
        if (!reaper.children.empty()) reaper.changed.wait_for(lock, PollInterval);
    }
    // Cleared under the same lock as the empty check, so a child added later finds the flag false
    // and starts a new thread.
    reaper.threadRunning = false;
    reaper.changed.notify_all();
}

}  // namespace

ChildReaperState& childReaper() {
    static ChildReaperState state;
    return state;
}

void ReapChildLater(pid_t pid, bool mayTerminate) {
    Reaper& reaper = TheReaper();
    std::lock_guard lock(reaper.mutex);
    reaper.children.push_back({pid, mayTerminate, Clock::now()});
    if (reaper.threadRunning) return;
    reaper.threadRunning = true;
    std::thread(ReaperLoop).detach();
}

int ChildrenAwaitingReap() {
    Reaper& reaper = TheReaper();
    std::lock_guard lock(reaper.mutex);
    return static_cast<int>(reaper.children.size());
}

bool WaitForChildrenReaped(int timeoutMs) {
    Reaper& reaper = TheReaper();
    std::unique_lock lock(reaper.mutex);
    return reaper.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return reaper.children.empty(); });
}

}  // namespace pavlor
