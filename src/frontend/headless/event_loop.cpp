/*
 * Runs timers and handed-over work one at a time on the thread that constructed the loop, with one
 * mutex guarding the shared state. Each pass takes queued work first, then the earliest due timer,
 * and otherwise Run sleeps on `wake` while RunPending returns. The mutex is free during work and
 * timer callbacks, so these may call the loop again.
 */
#include "frontend/headless/event_loop.h"

namespace pavlor {

EventLoop::EventLoop() : mainThread(std::this_thread::get_id()) {}

void EventLoop::StartTimer(int timerId, long ms, bool periodic) {
    std::lock_guard<std::mutex> lock(mutex);
    if (ms < 0) ms = 0;
    timers[timerId] = {Clock::now() + std::chrono::milliseconds(ms), ms, periodic};
    wake.notify_all();
}

void EventLoop::StopTimer(int timerId) {
    std::lock_guard<std::mutex> lock(mutex);
    timers.erase(timerId);
}

bool EventLoop::TimerActive(int timerId) const {
    std::lock_guard<std::mutex> lock(mutex);
    return timers.count(timerId) != 0;
}

// Needs the lock held. Closed-gate items are passed over, not removed, so later ungated work can
// overtake them. The gate itself runs under the lock and must not call the loop's locking methods.
bool EventLoop::TakeWork(Work*& work) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if ((*it)->gated && gate && !gate()) continue;
        work = *it;
        queue.erase(it);
        return true;
    }
    return false;
}

// With no timers the result is the maximum time point, which Run takes as a wait without a limit.
EventLoop::Clock::time_point EventLoop::NextDue() const {
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [id, timer] : timers)
        if (timer.due < next) next = timer.due;
    return next;
}

// Called with the lock held; releases it while the timer's work runs.
void EventLoop::RunDueTimer(const std::function<void(int)>& onTimer) {
    auto earliest = timers.begin();
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.due < earliest->second.due) earliest = it;
    int id = earliest->first;
    // The timer is rescheduled or erased before its callback, so a StartTimer or StopTimer made
    // there has the last word. Counting from now drops missed periods: a 100 ms timer served 250
    // ms late fires once, then 100 ms later.
    if (earliest->second.periodic)
        earliest->second.due = Clock::now() + std::chrono::milliseconds(earliest->second.periodMs);
    else
        timers.erase(earliest);
    mutex.unlock();
    onTimer(id);
    mutex.lock();
}

// The handing thread waits on `done`; the lock is free while the work runs.
void EventLoop::RunWork(Work& work, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    (*work.work)();
    lock.lock();
    // Set under the lock, because the waiting thread tests it there; once the lock is free that
    // thread may return and the item is gone.
    work.done = true;
    finished.notify_all();
}

int EventLoop::Run(const std::function<void(int)>& onTimer) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
        Work* work = nullptr;
        if (TakeWork(work)) {
            RunWork(*work, lock);
            continue;
        }
        Clock::time_point due = NextDue();
        if (due <= Clock::now()) {
            RunDueTimer(onTimer);
            continue;
        }
        if (due == Clock::time_point::max())
            wake.wait(lock);
        else
            wake.wait_until(lock, due);
    }
    return status;
}

void EventLoop::RunPending(const std::function<void(int)>& onTimer) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
        Work* work = nullptr;
        if (TakeWork(work)) {
            RunWork(*work, lock);
        } else if (NextDue() <= Clock::now()) {
            RunDueTimer(onTimer);
        } else {
            return;
        }
    }
}

void EventLoop::RunOnMainThread(const std::function<void()>& work, bool gated) {
    // Queueing from the main thread would make it wait for itself.
    if (OnMainThread()) {
        work();
        return;
    }
    Work item{&work, gated};
    std::unique_lock<std::mutex> lock(mutex);
    if (quit) return;
    queue.push_back(&item);
    wake.notify_all();
    finished.wait(lock, [&] { return item.done || quit; });
    if (!item.done) {
        // The item lives on this thread's stack, so no pointer to it may stay in the queue.
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (*it == &item) {
                queue.erase(it);
                break;
            }
    }
}

void EventLoop::SetGate(std::function<bool()> open) {
    std::lock_guard<std::mutex> lock(mutex);
    gate = std::move(open);
}

void EventLoop::Quit(int exitStatus) {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
    status = exitStatus;
    wake.notify_all();
    finished.notify_all();
}

bool EventLoop::Quitting() const {
    std::lock_guard<std::mutex> lock(mutex);
    return quit;
}

}  // namespace pavlor
