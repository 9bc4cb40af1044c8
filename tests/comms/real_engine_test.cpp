/*
 * Runs installed chess engines over the child pipes, waits for their answers to the greeting, then
 * tells them to quit and checks that their whole process group disappears.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "comms/comms_fixture.h"

namespace pavlor::test {
namespace {

bool GroupGone(pid_t group, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A negative number addresses the group, so this succeeds while one member is left, even after
    // the group's leader has been reaped.
    while (kill(-group, 0) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // ESRCH means the group is empty; another error must not pass as success.
    return errno == ESRCH;
}

bool HasLine(const Received& received, const std::string& line) {
    for (const auto& piece : received.data)
        if (piece == line) return true;
    return false;
}

// Real engines on our pipes: they answer the greeting, go on "quit" and leave nothing behind
// (an adapter's own engine included).
TEST_F(CommsTest, RealEnginesTalkAndLeaveNoProcessBehind) {
    struct Case {
        std::string program, command;
    };
    for (const Case& c :
         {Case{"/usr/games/phalanx", "/usr/games/phalanx"},
          Case{"/usr/games/polyglot", "/usr/games/polyglot -noini -ec /usr/games/stockfish"}}) {
        // A missing engine counts as a failure, not a skip, but the other engine is still tried.
        if (access(c.program.c_str(), X_OK) != 0) {
            ADD_FAILURE() << c.program << " is missing: run scripts/bootstrap";
            continue;
        }
        Received received;
        PeerLink* link = Start(c.command);
        ASSERT_NE(link, nullptr);
        InputWatch* source = WatchInput(link, true, Collect, &received);
        Write(link, "xboard\nprotover 2\nping 7\n");
        EXPECT_TRUE(loop.RunUntil([&] { return HasLine(received, "pong 7\n"); }, 30000))
            << c.command;
        // The short wait is enough because "pong" answers the last command, after the greeting.
        EXPECT_TRUE(loop.RunUntil([&] { return HasLine(received, "feature done=1\n"); }, 100))
            << c.command;
        Write(link, "quit\n");
        // Saved before Kill gives up the link.
        pid_t group = link->process;
        UnwatchInput(source);
        Kill(link, true);
        EXPECT_TRUE(WaitForChildrenReaped(10000)) << c.command;
        EXPECT_TRUE(GroupGone(group, 10000)) << c.command;
    }
}

}  // namespace
}  // namespace pavlor::test
