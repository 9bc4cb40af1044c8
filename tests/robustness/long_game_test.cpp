// The longest game the record holds: 999 plies load and save whole; the ply after them ends the
// program with the capacity message and status 1, whether it comes from a file or is typed.
#include <gtest/gtest.h>

#include <string>

#include "robustness/cli_process.h"

namespace pavlor::test {
namespace {

// Both knights out and back again, as long as asked: always legal, never a capture.
std::string KnightShuffle(int plies) {
    std::string text;
    for (int ply = 0; ply < plies; ++ply) {
        int move = ply / 2;
        if (ply % 2 == 0)
            text += std::to_string(move + 1) + ". " + (move % 2 ? "Ng1" : "Nf3");
        else
            text += move % 2 ? " Ng8 " : " Nf6 ";
        if (ply % 16 == 15) text += "\n";
    }
    return text;
}

std::string GameFile(int plies) {
    return "[Event \"Shuffle\"]\n[Site \"Here\"]\n[Date \"2026.01.01\"]\n[Round \"1\"]\n"
           "[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n" +
           KnightShuffle(plies) + " *\n";
}

const char* const TooLong = "Game too long; increase MAX_MOVES and recompile";

TEST(LongGame, NineHundredNinetyNinePliesLoadAndSaveWhole) {
    std::string dir = TestDirectory();
    WriteFile(dir + "/long.pgn", GameFile(999));
    FaultCliProcess cli({"-ncp", "-lgf", dir + "/long.pgn"}, dir);
    cli.Send(":Save Game " + dir + "/again.pgn");
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors();
    EXPECT_FALSE(Contains(cli.Errors(), TooLong)) << cli.Errors();
    std::string again = ReadFile(dir + "/again.pgn");
    EXPECT_TRUE(Contains(again, "499. Nf3 Nf6 500. Ng1\n*")) << again.substr(again.size() - 200);
}

TEST(LongGame, OnePlyMoreFromAFileEndsTheProgram) {
    std::string dir = TestDirectory();
    WriteFile(dir + "/long.pgn", GameFile(1000));
    FaultCliProcess cli({"-ncp", "-lgf", dir + "/long.pgn"}, dir);
    EXPECT_TRUE(cli.WaitFor(TooLong)) << cli.Errors();
    EXPECT_EQ(cli.Finish(), 1) << cli.Errors();
}

TEST(LongGame, OnePlyMoreTypedEndsTheProgramAndTheGameIsSavedFirst) {
    std::string dir = TestDirectory();
    WriteFile(dir + "/long.pgn", GameFile(999));
    std::string saved = dir + "/saved.pgn";
    FaultCliProcess cli({"-ncp", "-lgf", dir + "/long.pgn", "-sgf", saved}, dir);
    cli.Send(":Forward to End");
    cli.Send(":Edit Game");
    cli.Send("Ng8");
    EXPECT_TRUE(cli.WaitFor(TooLong)) << cli.Errors();
    EXPECT_EQ(cli.Finish(), 1) << cli.Errors();
    std::string game = ReadFile(saved);
    EXPECT_TRUE(Contains(game, "499. Nf3 Nf6 500. Ng1")) << game.substr(0, 400);
}

}  // namespace
}  // namespace pavlor::test
