// The File menu's game and position commands as typed at the console, with file arguments.
#include <gtest/gtest.h>

#include "controller/game_record.h"
#include "frontend/command_table.h"
#include "records/game_list_window.h"
#include "records_fixture.h"

namespace pavlor::test {
namespace {

// Run checks only that the command line was accepted. Whether a load or save worked shows in
// ui.errors, which the tests look at separately.
class RecordsCommandsTest : public RecordsTest {
  protected:
    void Run(const std::string& line) { EXPECT_TRUE(RunCommandLine(line)) << line; }
};

TEST_F(RecordsCommandsTest, LoadGameNextPreviousAndSame) {
    Run("Load Game " + Fixture("three_games.pgn") + " 2");
    EXPECT_EQ(MovesLine(), "d2d4 d7d5 c2c4 e7e6");
    Run("Load Next Game");
    EXPECT_EQ(MovesLine(), "c2c4 c7c5 b1c3 b8c6 g2g3 g7g6");
    // From game 3 back to 2, which the reload must then keep.
    Run("Load Previous Game");
    Run("Reload Same Game");
    EXPECT_EQ(MovesLine(), "d2d4 d7d5 c2c4 e7e6");
    EXPECT_TRUE(ui.errors.empty()) << LastError();
}

TEST_F(RecordsCommandsTest, WithoutAnIndexSeveralGamesOfferTheList) {
    Run("Load Game " + Fixture("three_games.pgn"));
    // With several games and no index nothing is loaded: the list window opens and the record
    // stays empty. The second file loads its game at once.
    EXPECT_TRUE(gameListWindow.gameListUp);
    EXPECT_TRUE(Moves().empty());
    Run("Load Game " + Fixture("crlf.pgn"));
    EXPECT_EQ(MovesLine(), "f2f3 e7e5 g2g4 d8h4");
}

TEST_F(RecordsCommandsTest, SaveGameAppends) {
    std::string path = ScratchPath("saved.pgn");
    Run("Load Game " + Fixture("bare_moves.pgn") + " 1");
    Run("Save Game " + path);
    Run("Load Next Game");
    Run("Save Game " + path);
    // Both saves went to one path. Finding the second game under number 2 shows that the command
    // appends and does not replace.
    Run("Load Game " + path + " 2");
    EXPECT_EQ(MovesLine(), "d2d4 g8f6 c2c4 g7g6");
    EXPECT_TRUE(ui.errors.empty()) << LastError();
}

TEST_F(RecordsCommandsTest, PositionsLoadAndSave) {
    std::string path = ScratchPath("saved.fen");
    Run("Load Position " + Fixture("positions.fen") + " 2");
    // Steps from number 2 to 3, and it is number 3 that gets saved. The step back to 2 then
    // changes the record, so the Black start seen after loading the saved file must come from that
    // file.
    Run("Load Next Position");
    Run("Save Position " + path);
    Run("Load Previous Position");
    EXPECT_EQ(gameRecord.backwardMost, 0);
    Run("Load Position " + path);
    EXPECT_EQ(gameRecord.backwardMost, 1);
    EXPECT_EQ(gameRecord.positions[1][0][0], WhiteRook);
    EXPECT_TRUE(ui.errors.empty()) << LastError();
}

TEST_F(RecordsCommandsTest, ClipboardCommands) {
    Run("Load Game " + Fixture("black_first.pgn") + " 1");
    Run("Copy Game To Clipboard");
    Run("Reset Game");
    Run("Paste Game From Clipboard");
    EXPECT_EQ(MovesLine(), "e8d7 e1g1 d7c6 e2e4");
    Run("Copy Position To Clipboard");
    // Only the board field of the FEN is compared, up to the first space. It shows the position
    // after the last move, not the start.
    EXPECT_EQ(ui.clipboard.substr(0, ui.clipboard.find(' ')), "8/8/2k5/8/4P3/8/8/5RK1");
    Run("Paste Position From Clipboard");
    EXPECT_TRUE(Moves().empty());
    // The pasted position is now the start of a game without moves, with the king on g1, where
    // castling had put it.
    EXPECT_EQ(gameRecord.positions[gameRecord.backwardMost][0][6], WhiteKing);
    EXPECT_TRUE(ui.errors.empty()) << LastError();
}

}  // namespace
}  // namespace pavlor::test
