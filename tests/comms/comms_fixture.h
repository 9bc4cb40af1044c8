// Every communications test starts and ends clean: no source watched, no reader running, no
// child left unreaped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/main_loop.h"

namespace pavlor::test {

inline std::string Peer(const std::string& name) {
    return std::string(PAVLOR_PEERS_DIR) + "/" + name;
}

class CommsTest : public ::testing::Test {
  protected:
    MainLoopFrontEnd loop;
    std::vector<PeerLink*> links;  // killed at the end unless a test took them out

    // The tests' own writes into pipes must fail as the program's do, not end the test program.
    CommsTest() { IgnoreBrokenPipeSignal(); }

    void TearDown() override {
        UnwatchAllInputs();
        for (PeerLink* link : links) KillChildProcess(link, true);
        EXPECT_TRUE(loop.RunUntil([] { return InputReadersRunning() == 0; }));
        EXPECT_TRUE(WaitForChildrenReaped(10000));
    }

    PeerLink* Start(const std::string& command, const std::string& directory = "") {
        PeerLink* link = nullptr;
        int error = StartChildProcess(command, directory, link);
        EXPECT_EQ(error, 0) << command;
        if (link) links.push_back(link);
        return link;
    }

    // Kills a link the test started and drops it from the end-of-test clean-up.
    void Kill(PeerLink* link, bool sendSignal) {
        std::erase(links, link);
        KillChildProcess(link, sendSignal);
    }

    void Write(PeerLink* link, const std::string& text) {
        int error = -1;
        EXPECT_EQ(WriteToProcess(link, text.data(), static_cast<int>(text.size()), error),
                  static_cast<int>(text.size()));
        EXPECT_EQ(error, 0);
    }

    bool WaitForLines(const Received& received, size_t lines) {
        return loop.RunUntil([&] { return received.data.size() >= lines; });
    }
};

}  // namespace pavlor::test
