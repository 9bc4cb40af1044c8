// A recording front end whose RunOnMainThread really hands work to the test's thread, as the
// program's loop does, and helpers that collect what an input source delivers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comms/input_watch.h"
#include "support/recording_front_end.h"

namespace pavlor::test {

class MainLoopFrontEnd : public RecordingFrontEnd {
  public:
    void RunOnMainThread(const std::function<void()>& work) override;
    // Serves hand-overs until done() holds or timeoutMs passes; returns done().
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // Serves hand-overs for a while (to show that nothing more arrives).
    void RunFor(int ms);
    int HandOvers() const { return handOvers; }
    // Waits, without serving, until a reader is blocked handing over.
    bool WaitForPendingHandOver(int timeoutMs = 10000);

  private:
    struct Job {
        const std::function<void()>* work;
        bool finished = false;
    };
    bool ServeOne(std::chrono::milliseconds wait);

    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable queued, finished;
    std::deque<Job*> jobs;
    int handOvers = 0;
};

// What a source delivered, in order.
struct Received {
    std::vector<std::string> data;  // one entry per call with count > 0
    std::vector<InputWatch*> sources;
    int endsOfFile = 0;
    std::string endData;  // the rest handed over with end of file
    int errors = 0;
    int lastError = 0;
    bool unwatchOnEnd = false;

    std::string Joined() const;
    bool Ended() const { return endsOfFile + errors > 0; }
};

// An InputHandler that fills the Received passed as userData.
void Collect(InputWatch* source, void* userData, char* data, int count, int error);

}  // namespace pavlor::test
