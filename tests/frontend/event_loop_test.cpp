/*
 * Runs the headless event loop with real timers and threads, and checks the text drawing of a
 * board. Run() blocks the test's thread, handing timer ids to the callback and running work passed
 * in by other threads, until something on that thread calls Quit(); its status is what Run()
 * returns. Each test therefore has to arrange its own Quit(), or it would hang.
 */
#include "frontend/headless/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frontend/headless/board_diagram.h"

namespace pavlor {
namespace {

TEST(EventLoop, OneShotTimersFireOnceInOrderOfDueTime) {
    EventLoop loop;
    std::vector<int> fired;
    // Started out of order on purpose: the delays of 30, 1 and 60 ms must give 51, 52, 55.
    loop.StartTimer(52, 30, false);
    loop.StartTimer(51, 1, false);
    loop.StartTimer(55, 60, false);
    loop.Run([&](int id) {
        fired.push_back(id);
        if (id == 55) loop.Quit(7);
    });
    EXPECT_EQ(fired, (std::vector<int>{51, 52, 55}));
    EXPECT_FALSE(loop.TimerActive(51));
}

TEST(EventLoop, PeriodicTimerRepeatsUntilStoppedAndATimerMayRearmItself) {
    EventLoop loop;
    int periodic = 0, oneShot = 0;
    loop.StartTimer(53, 1, true);
    loop.StartTimer(51, 1, false);
    int status = loop.Run([&](int id) {
        // The timer is started again from its own callback after its first and second expiry, so
        // it fires at most three times.
        if (id == 51 && ++oneShot < 3) loop.StartTimer(51, 1, false);
        if (id == 53 && ++periodic == 5) {
            loop.StopTimer(53);
            loop.Quit(3);
        }
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(periodic, 5);
    EXPECT_FALSE(loop.TimerActive(53));
}

TEST(EventLoop, ReaderThreadsWaitUntilTheMainThreadRanTheirWork) {
    EventLoop loop;
    std::atomic<int> done{0};
    int total = 0;  // touched on the main thread only
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                int before = -1;
                // The lambda writes to a local variable of the reader, which is sound because the
                // call returns after the work has run.
                loop.RunOnMainThread([&] { before = total++; });
                EXPECT_GE(before, 0);  // the work has run when the hand-over returns
            }
            // The atomic increment yields 4 for exactly one reader, the last to finish, so Quit()
            // comes after all 4 * 50 = 200 additions.
            if (++done == 4) loop.RunOnMainThread([&] { loop.Quit(0); });
        });
    }
    loop.Run([](int) {});
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(total, 200);
}

TEST(EventLoop, GatedWorkWaitsWhileOtherWorkGoesOn) {
    EventLoop loop;
    bool open = false;
    std::vector<char> order;
    loop.SetGate([&] { return open; });
    std::thread typed([&] {
        loop.RunOnMainThread(
            [&] {
                order.push_back('t');
                loop.Quit(0);
            },
            true);
    });
    std::thread engine([&] {
        // The pause lets the gated work arrive first, so that it really has to wait. The expected
        // order holds without it too, since the engine's work opens the gate.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.RunOnMainThread([&] {
            order.push_back('e');
            open = true;
        });
    });
    loop.Run([](int) {});
    typed.join();
    engine.join();
    EXPECT_EQ(order, (std::vector<char>{'e', 't'}));
}

TEST(BoardDiagram, RankEightFirstOrFlipped) {
    std::string text = BoardDiagramText(standardStartPosition, false);
    // A rank takes 16 characters: 8 squares, 7 blanks and a newline. Offset 16 * 4 is therefore
    // the fifth line, rank 4.
    EXPECT_EQ(text.substr(0, 16), "r n b q k b n r\n");
    EXPECT_EQ(text.substr(16 * 4, 16), ". . . . . . . .\n");
    EXPECT_EQ(text.substr(16 * 7), "R N B Q K B N R\n");
    std::string flipped = BoardDiagramText(standardStartPosition, true);
    EXPECT_EQ(flipped.substr(0, 16), "R N B K Q B N R\n");
}

}  // namespace
}  // namespace pavlor
