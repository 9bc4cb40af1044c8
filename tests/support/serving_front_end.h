// A recording front end whose loop really serves the reader threads: RunOnMainThread hands the
// work to the test's thread, as the program's loop does, and a program end met while serving is
// caught and kept.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "support/recording_front_end.h"

namespace pavlor::test {

class ServingFrontEnd : public RecordingFrontEnd {
  public:
    void RunOnMainThread(const std::function<void()>& work) override;
    // Serves until no reader thread is left waiting on this front end, then closes every watch.
    void FinishReaders();
    int HandOvers() const { return handOvers; }
    // Waits, without serving, until a reader is blocked handing over.
    bool WaitForPendingHandOver(int timeoutMs = 10000);

    std::optional<int> endStatus;

  protected:
    // Serves hand-overs until done() holds, the program ends, or timeoutMs passes.
    bool ServeUntil(const std::function<bool()>& done, int timeoutMs);
    // Serves one hand-over if one comes within waitMs.
    bool ServeOne(int waitMs);

  private:
    struct Job {
        const std::function<void()>* work;
        bool finished = false;
    };

    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable queued, finished;
    std::deque<Job*> jobs;
    int handOvers = 0;
};

}  // namespace pavlor::test
