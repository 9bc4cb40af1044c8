/*
 * Serves hand-overs in short steps until a condition holds or time runs out, and records what a
 * source delivers into the Received given as user data.
 */
#include "comms/main_loop.h"

#include <chrono>

namespace pavlor::test {

bool MainLoopFrontEnd::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ServeOne(5);
    }
    return true;
}

void MainLoopFrontEnd::RunFor(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) ServeOne(5);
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
        // A count of 0 says nothing about leftover text; its length is the source's fillEnd, read
        // before the source may be unwatched below.
        received.endData.assign(data, static_cast<size_t>(source->fillEnd));
    } else {
        ++received.errors;
        received.lastError = error;
    }
    if (received.unwatchOnEnd) UnwatchInput(source);
}

}  // namespace pavlor::test
