/*
 * Feeds an input source through a pipe or the console calls and checks what its handler receives:
 * whole lines or chunks, end of file, errors, and silence after unwatching. In the pipe tests a
 * reader takes the pipe's read end and its hand-overs are delivered while the main loop is served.
 * Feed writes one piece and serves the loop until that piece has been handed over, which lets a
 * test place the boundary between two reads.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "comms/comms_fixture.h"

namespace pavlor::test {
namespace {

// A link whose "child" is the test itself, writing into the pipe the reader reads, so the test
// decides where one read ends and the next begins.
class InputWatchTest : public CommsTest {
  protected:
    Received received;
    PeerLink link;
    int writeEnd = NoHandle;

    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        link.channelKind = ProcChild;
        link.fromChannel = ends[0];
        writeEnd = ends[1];
    }
    void TearDown() override {
        // Closed before the base clean-up waits for the readers to leave.
        CloseWriteEnd();
        CommsTest::TearDown();
    }
    void CloseWriteEnd() {
        if (writeEnd >= 0) close(writeEnd);
        // Forgetting the handle makes a second call harmless. Several tests close it themselves
        // and TearDown then calls this again; closing the old number twice could hit a descriptor
        // opened since.
        writeEnd = NoHandle;
    }

    InputWatch* Watch(bool wholeLines) { return WatchInput(&link, wholeLines, Collect, &received); }

    // Writes text and waits until the reader has handed it over (delivered or kept).
    void Feed(const std::string& text) {
        // Counted before the write, because a fast reader could otherwise be counted already and
        // the wait would look for one hand-over too many.
        int before = loop.HandOvers();
        ASSERT_EQ(write(writeEnd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ASSERT_TRUE(loop.RunUntil([&] { return loop.HandOvers() > before; }));
    }
};

TEST_F(InputWatchTest, CrLfSplitAcrossReadsGivesTwoLines) {
    InputWatch* source = Watch(true);
    EXPECT_EQ(link.fromChannel, NoHandle);
    EXPECT_TRUE(InputIsWatched(source));
    // The carriage return may be the first half of a line ending, so "ab" is kept back. The next
    // read starts with the newline, which completes "ab\n" with the carriage return dropped.
    Feed("ab\r");
    EXPECT_TRUE(received.data.empty()) << "no line without its newline";
    Feed("\ncd\n");
    EXPECT_EQ(received.data, (std::vector<std::string>{"ab\n", "cd\n"}));
    EXPECT_EQ(received.sources.front(), source);
}

TEST_F(InputWatchTest, LoneCarriageReturnsStay) {
    Watch(true);
    // One carriage return directly before a newline is removed. The one before b stays, and of the
    // two before the last newline the first stays, giving "\r\n".
    Feed("a\rb\n\r\r\n");
    EXPECT_EQ(received.data, (std::vector<std::string>{"a\rb\n", "\r\n"}));
}

TEST_F(InputWatchTest, UnterminatedRestComesWithEndOfFile) {
    Watch(true);
    Feed("one\nxyz");
    CloseWriteEnd();
    ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); }));
    EXPECT_EQ(received.data, std::vector<std::string>{"one\n"});
    EXPECT_EQ(received.endsOfFile, 1);
    // The rest is not a data entry: it comes with the end-of-file call, whose count is 0, and
    // Collect takes its length from the source.
    EXPECT_EQ(received.endData, "xyz");
}

TEST_F(InputWatchTest, LongLinesArriveInPiecesWithNothingLost) {
    // The lengths lie around the 4096-byte limit on a piece. At 4096 there are 4095 x's, so the
    // carriage return is byte 4096 and the newline byte 4097, splitting the pair at the limit. At
    // 9000 the line needs at least three pieces.
    for (size_t length : {4095u, 4096u, 4097u, 9000u}) {
        received = {};
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        // Watching takes the read end out of the link, so each round puts in a new pipe.
        link.fromChannel = ends[0];
        InputWatch* source = Watch(true);
        std::string line = std::string(length - 1, 'x') + "\r\n";
        std::string text = line + "next\n";
        ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(ends[1]);
        ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); })) << length;
        EXPECT_EQ(received.Joined(), std::string(length - 1, 'x') + "\nnext\n") << length;
        for (const auto& piece : received.data) EXPECT_LE(piece.size(), 4096u) << length;
        EXPECT_EQ(received.data.back(), "next\n") << length;
        UnwatchInput(source);
    }
}

TEST_F(InputWatchTest, ChunkModeHandsOverEachReadAsItCame) {
    Watch(false);
    // Chunk mode still turns "\r\n" into "\n" but does not hold back the unfinished "b".
    Feed("a\r\nb");
    Feed("c\n");
    EXPECT_EQ(received.data, (std::vector<std::string>{"a\nb", "c\n"}));
    CloseWriteEnd();
    ASSERT_TRUE(loop.RunUntil([&] { return received.Ended(); }));
    EXPECT_EQ(received.endsOfFile, 1);
}

TEST_F(InputWatchTest, NothingArrivesAfterUnwatch) {
    InputWatch* source = Watch(true);
    Feed("one\n");
    ASSERT_EQ(write(writeEnd, "two\n", 4), 4);
    // Makes sure a hand-over is really waiting when the source is unwatched; otherwise the test
    // might not cover the case of data already read but not delivered.
    ASSERT_TRUE(loop.WaitForPendingHandOver()) << "the reader holds \"two\" for the main thread";
    UnwatchInput(source);
    EXPECT_FALSE(InputIsWatched(source));
    ASSERT_TRUE(loop.RunUntil([] { return InputReadersRunning() == 0; }));
    EXPECT_EQ(received.data, std::vector<std::string>{"one\n"});
    EXPECT_EQ(write(writeEnd, "three\n", 6), -1) << "the reader closed its end when it left";
    EXPECT_EQ(errno, EPIPE);
    UnwatchInput(source);  // stale: ignored
    UnwatchInput(nullptr);
}

TEST_F(InputWatchTest, UnwatchWakesAnIdleReader) {
    InputWatch* source = Watch(true);
    Feed("one\n");
    UnwatchInput(source);
    EXPECT_TRUE(loop.RunUntil([] { return InputReadersRunning() == 0; }))
        << "the reader leaves though its pipe stays open and silent";
}

// Unwatches its own source from inside the callback, while later lines of the same read are still
// undelivered.
void UnwatchAfterFirstLine(InputWatch* source, void* userData, char* data, int count, int error) {
    Collect(source, userData, data, count, error);
    UnwatchInput(source);
}

TEST_F(InputWatchTest, CallbackThatUnwatchesGetsNoMoreLinesOfTheSameRead) {
    WatchInput(&link, true, UnwatchAfterFirstLine, &received);
    Feed("one\ntwo\nthree\n");
    // Closing the pipe gives the source an end of file it could report, and the 50 ms below give
    // it time to do so wrongly.
    CloseWriteEnd();
    loop.RunFor(50);
    EXPECT_EQ(received.data, std::vector<std::string>{"one\n"});
    EXPECT_EQ(received.endsOfFile, 0);
}

TEST_F(InputWatchTest, ConsoleSourceDeliversTypedText) {
    InputWatch* console = WatchInput(nullptr, false, Collect, &received);
    EXPECT_EQ(console->channelKind, ConsoleChannel);
    EXPECT_EQ(ConsoleInput(), console);
    // A positive count is text, 0 is end of file and -1 is an error with its code.
    DeliverConsoleInput("tell x hi\n", 10);
    DeliverConsoleInput("e", 1);
    DeliverConsoleInput(nullptr, 0);
    DeliverConsoleInput(nullptr, -1, EIO);
    EXPECT_EQ(received.data, (std::vector<std::string>{"tell x hi\n", "e"}));
    EXPECT_EQ(received.endsOfFile, 1);
    EXPECT_EQ(received.errors, 1);
    EXPECT_EQ(received.lastError, EIO);
    UnwatchInput(console);
    EXPECT_EQ(ConsoleInput(), nullptr);
    DeliverConsoleInput("lost\n", 5);
    EXPECT_EQ(received.data.size(), 2u);
}

TEST_F(InputWatchTest, ConsoleLineModeSplitsLinesAndLongText) {
    WatchInput(nullptr, true, Collect, &received);
    std::string text = "a\nb\n" + std::string(5000, 'y') + "\n";
    // The 5000 y's exceed one piece, so the joined text is compared and the place of the cut is
    // left open.
    DeliverConsoleInput(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(received.Joined(), text);
    EXPECT_EQ(received.data[0], "a\n");
    EXPECT_EQ(received.data[1], "b\n");
    for (const auto& piece : received.data) EXPECT_LE(piece.size(), 4096u);
}

TEST_F(InputWatchTest, ClosingEverythingLeavesNoReader) {
    Watch(true);
    Feed("x\n");
    CloseAllInputWatches();
    // The loop is not served in between, so the readers must be gone by the time the closing call
    // returns.
    EXPECT_EQ(InputReadersRunning(), 0);
}

}  // namespace
}  // namespace pavlor::test
