#include "comms/main_loop.h"

namespace pavlor::test {

void MainLoopFrontEnd::RunOnMainThread(const std::function<void()>& work) {
    if (std::this_thread::get_id() == mainThread) {
        work();
        return;
    }
    Job job{&work};
    std::unique_lock lock(mutex);
    jobs.push_back(&job);
    queued.notify_one();
    finished.wait(lock, [&] { return job.finished; });
}

bool MainLoopFrontEnd::ServeOne(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex);
    if (!queued.wait_for(lock, wait, [&] { return !jobs.empty(); })) return false;
    Job* job = jobs.front();
    jobs.pop_front();
    lock.unlock();
    (*job->work)();
    lock.lock();
    ++handOvers;
    job->finished = true;
    finished.notify_all();
    return true;
}

bool MainLoopFrontEnd::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ServeOne(std::chrono::milliseconds(5));
    }
    return true;
}

bool MainLoopFrontEnd::WaitForPendingHandOver(int timeoutMs) {
    std::unique_lock lock(mutex);
    return queued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return !jobs.empty(); });
}

void MainLoopFrontEnd::RunFor(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) ServeOne(std::chrono::milliseconds(5));
}

std::string Received::Joined() const {
    std::string all;
    for (const auto& piece : data) all += piece;
    return all;
}

void Collect(InputWatch* source, void* userData, char* data, int count, int error) {
    auto& received = *static_cast<Received*>(userData);
    received.sources.push_back(source);
    if (count > 0) {
        received.data.emplace_back(data, static_cast<size_t>(count));
        return;
    }
    if (count == 0) {
        ++received.endsOfFile;
        received.endData.assign(data, static_cast<size_t>(source->fillEnd));
    } else {
        ++received.errors;
        received.lastError = error;
    }
    if (received.unwatchOnEnd) UnwatchInput(source);
}

}  // namespace pavlor::test
