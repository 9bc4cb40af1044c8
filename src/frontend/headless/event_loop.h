// The headless program's main loop: the window timers, and the hand-over of work from reader
// threads, which wait until the main thread has run it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace pavlor {

class EventLoop {
  public:
    using Clock = std::chrono::steady_clock;

    EventLoop();

    // Main thread only.
    void StartTimer(int timerId, long ms, bool periodic);
    void StopTimer(int timerId);
    bool TimerActive(int timerId) const;
    // Runs until Quit; timers call onTimer(id). Returns the status given to Quit.
    int Run(const std::function<void(int)>& onTimer);
    // Runs what is due now without waiting (tests, and draining before an exit).
    void RunPending(const std::function<void(int)>& onTimer);

    // Any thread: work runs on the main thread; the caller waits until it has. Work from the
    // main thread itself runs at once. A gated item waits while the gate is closed.
    void RunOnMainThread(const std::function<void()>& work, bool gated = false);
    // Gated work (typed input) is held while the gate says no; other work goes on. The gate is
    // asked on the main thread only.
    void SetGate(std::function<bool()> open);

    void Quit(int status);
    bool Quitting() const;
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }

  private:
    struct Timer {
        Clock::time_point due;
        long periodMs;
        bool periodic;
    };
    struct Work {
        const std::function<void()>* work;
        bool gated;
        bool done = false;
    };

    bool TakeWork(Work*& work);
    void RunWork(Work& work, std::unique_lock<std::mutex>& lock);
    void RunDueTimer(const std::function<void(int)>& onTimer);
    Clock::time_point NextDue() const;

    std::thread::id mainThread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<Work*> queue;
    std::map<int, Timer> timers;
    std::function<bool()> gate;
    bool quit = false;
    int status = 0;
};

}  // namespace pavlor
