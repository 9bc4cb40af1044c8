/*
 * Passes work from reader threads to the thread that built the object, and blocks each reader
 * until its work has run. The mutex guards the job queue and the finished flags; queued wakes the
 * serving side, finished the readers.
 */
#include "support/serving_front_end.h"

#include <chrono>

#include "comms/input_watch.h"

namespace pavlor::test {

void ServingFrontEnd::RunOnMainThread(const std::function<void()>& work) {
    // Queueing here would deadlock, as this thread would wait for itself to serve the job.
    if (std::this_thread::get_id() == mainThread) {
        work();
        return;
    }
    // The job lives on the reader's stack; the queued pointer stays valid because the wait below
    // lasts until it is finished.
    Job job{&work};
    std::unique_lock lock(mutex);
    jobs.push_back(&job);
    queued.notify_all();
    finished.wait(lock, [&] { return job.finished; });
}

bool ServingFrontEnd::ServeOne(int waitMs) {
    Job* job = nullptr;
    {
        std::unique_lock lock(mutex);
        if (!queued.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [&] { return !jobs.empty(); }))
            return false;
        job = jobs.front();
        jobs.pop_front();
    }
    // The work runs unlocked, so other readers can queue meanwhile. Catching the program's end
    // lets the waiting reader still be released.
    try {
        (*job->work)();
    } catch (const ProgramEnded& ended) {
        endStatus = ended.status;
    }
    std::lock_guard lock(mutex);
    ++handOvers;
    job->finished = true;
    finished.notify_all();
    return true;
}

bool ServingFrontEnd::ServeUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && !endStatus) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ServeOne(20);
    }
    return done();
}

bool ServingFrontEnd::WaitForPendingHandOver(int timeoutMs) {
    std::unique_lock lock(mutex);
    return queued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return !jobs.empty(); });
}

void ServingFrontEnd::FinishReaders() {
    // A kept end status would stop ServeUntil before it served anything.
    endStatus.reset();
    ServeUntil([] { return InputReadersRunning() == 0; }, 5000);
    CloseAllInputWatches();
}

}  // namespace pavlor::test
