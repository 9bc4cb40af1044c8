// A chess server that misbehaves: a megabyte without a line end (the parser keeps a bounded
// tail and goes on with the next line), and a connection closed in the middle of an observed
// game (the program ends with status 0 and the game so far is saved when a save file is set).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "robustness/cli_process.h"
#include "support/ics_server_double.h"

namespace pavlor::test {
namespace {

const std::string Banner =
    "send Welcome to the Free Internet Chess Server at freechess.org\n"
    "raw fics% \n"
    "expect $style 12\n";

const std::string Boards =
    "send <12> rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 "
    "1 1 1 0 7 alice bob 0 5 0 39 39 300 300 1 none (0:00) none 0 1 0\n"
    "send <12> rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR B -1 1 "
    "1 1 1 0 7 alice bob 0 5 0 39 39 300 300 1 P/e2-e4 (0:02) e4 0 1 0\n"
    "send <12> rnbqkbnr pppp-ppp -------- ----p--- ----P--- -------- PPPP-PPP RNBQKBNR W -1 1 "
    "1 1 1 0 7 alice bob 0 5 0 39 39 300 300 2 P/e7-e5 (0:03) e5 0 1 0\n";

std::vector<std::string> ServerArguments(const IcsServerDouble& server) {
    return {"-ics", "-icshost", "127.0.0.1", "-icsport", server.PortText()};
}

long LineLimitKb() {
    return MemoryLimitKb(64 * 1024, 400 * 1024);
}

TEST(MisbehavingServer, AMegabyteWithoutALineEndIsBoundedAndTheNextLinesStillCount) {
    std::string dir = TestDirectory();
    IcsServerDouble server;
    // A million bytes of one word, some of them shaped like the start of a chat line, then the
    // line end and an observed game.
    std::string flood;
    while (flood.size() < 1000000) flood += "abcdefgh tells you: ";
    ASSERT_TRUE(server.Start(Banner + "raw " + flood + "\nsend \n" + Boards +
                                 "send after the flood\nexpect quit\nclose\n",
                             dir));
    std::string saved = dir + "/observed.pgn";
    FaultCliProcess cli(ServerArguments(server), dir);
    ASSERT_TRUE(server.WaitForReceived("$style 12", 20));
    for (int i = 0; i < 3000 && !Contains(cli.Output(), "after the flood"); ++i) usleep(10000);
    ASSERT_TRUE(Contains(cli.Output(), "after the flood")) << cli.Errors();
    cli.Send(":Save Game " + saved);
    cli.Send("quit");
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors();
    EXPECT_EQ(server.Wait(), 0) << server.Errors();
    std::string game = ReadFile(saved);
    EXPECT_TRUE(Contains(game, "1. e4 e5")) << game << cli.Errors();
    EXPECT_LT(cli.PeakKilobytes(), LineLimitKb());
}

TEST(MisbehavingServer, ClosingInAGameEndsTheProgramAndSavesTheGameSoFar) {
    std::string dir = TestDirectory();
    IcsServerDouble server;
    ASSERT_TRUE(server.Start(Banner + Boards + "close\n", dir));
    std::string saved = dir + "/observed.pgn";
    std::vector<std::string> arguments = ServerArguments(server);
    arguments.insert(arguments.end(), {"-sgf", saved});
    FaultCliProcess cli(arguments, dir);
    EXPECT_EQ(server.Wait(20), 0) << server.Errors();
    EXPECT_TRUE(cli.WaitFor("Connection closed by ICS")) << cli.Errors();
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors();
    std::string game = ReadFile(saved);
    EXPECT_TRUE(Contains(game, "[White \"alice\"]")) << game;
    EXPECT_TRUE(Contains(game, "1. e4 e5")) << game;
}

}  // namespace
}  // namespace pavlor::test
