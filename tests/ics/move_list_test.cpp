// Move lists: the plies before a game's first board, lists that start with Black's move, results,
// and the lists the server gets wrong.
#include "ics/move_list.h"

#include <gtest/gtest.h>

#include <string>

#include "controller/game_record.h"
#include "ics/board12.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics_board_fixture.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

using test::FromPlacement;
using test::StartPlacement;

// A board line of game 7 between alice and bob; placement as in a FEN, rank 8 first.
std::string BoardLineOf(const std::string& placement, char toMove, int moveNumber,
                        const std::string& san = "none", int relation = 0) {
    // Only the placement, side to move, move number, move text and relation vary; the castling
    // flags, clocks and long move text stay fixed whatever the placement. Relation 0 gives an
    // observed game and 2 an examined one.
    return test::BoardRows(placement) + " " + toMove + " -1 1 1 1 1 0 7 alice bob " +
           std::to_string(relation) + " 3 0 39 39 180 180 " + std::to_string(moveNumber) +
           " x/a1-a1 (0:00) " + san + " 0 1";
}

// The plies of the list in ruy_lopez_moves.txt.
const char* const RuyLopez[] = {
    StartPlacement,
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R",
    "r1bqkbnr/1ppp1ppp/p1n5/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R",
    "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R",
    "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1",
    "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1",
};

// Tests built on this call the board reader and the list parser directly. A board line comes first
// and fixes the ply where the known game begins; the list then has to fill the plies in front of
// it and join up with that board.
class MoveListTest : public test::IcsClientTest {
  protected:
    MoveListTest() { appSettings.internetChessServerHost = "chess.example.org"; }
    // The first board of an observed game at a ply after the start.
    void ObserveFrom(const std::string& placement, char toMove, int moveNumber) {
        ReadBoardLine(BoardLineOf(placement, toMove, moveNumber).c_str());
    }
    // The list as the output parser hands it over once it has gathered it.
    void ListArrives(const std::string& text) {
        // Gathering is over by the time a list is parsed, so the state is cleared first, whatever
        // the earlier request left in it.
        ics.moveListState = 0;
        MoveListParser(text.c_str());
    }
};

TEST_F(MoveListTest, ObservedGameGetsItsEarlierPliesAndKeepsTheServersBoard) {
    // The server's board of ply 10 is kept as it came even where the list would differ.
    const std::string serverBoard = "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1";
    // White to move at move 6 is ply (6 - 1) * 2 = 10, so the game is known from ply 10 on and the
    // ten plies before it are asked for.
    ObserveFrom(serverBoard, 'W', 6);
    EXPECT_EQ(server.Sent(), "$moves 7\n");
    ASSERT_EQ(gameRecord.backwardMost, 10);
    // The indexes are ply, rank from White's side, and file, so this takes the rook off a1. A list
    // that rewrote ply 10 would put it back.
    gameRecord.positions[10][0][0] = EmptySquare;  // a mark the list must not overwrite
    ListArrives(test::FixtureText("ruy_lopez_moves.txt"));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(frontEnd.errors.empty()) << frontEnd.errors.front();
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_EQ(gameRecord.forwardMost, 10);
    EXPECT_EQ(gameRecord.currentPly, 10);
    // Ply 10 is left out here because its board carries the mark and no longer equals the last
    // placement of the table.
    for (int p = 0; p < 10; ++p)
        EXPECT_TRUE(
            BoardsEqual(gameRecord.positions[static_cast<size_t>(p)], FromPlacement(RuyLopez[p])))
            << "ply " << p;
    EXPECT_EQ(gameRecord.positions[10][0][0], EmptySquare);
    // Move p leads from position p to p + 1, so even numbers are White's moves and San(3) is
    // Black's second move. The time from the list is kept behind the move.
    EXPECT_EQ(San(0), "e4 (0:00)");
    EXPECT_EQ(Coordinate(0), "e2e4\n");
    EXPECT_EQ(San(3), "Nc6 (0:01)");
    EXPECT_EQ(Coordinate(3), "b8c6\n");
    EXPECT_EQ(San(8), "O-O (0:03)");
    EXPECT_EQ(San(9), "Be7 (0:05)");
    EXPECT_EQ(currentTags.white.value_or(""), "alice");
    EXPECT_EQ(currentTags.black.value_or(""), "bob");
    EXPECT_EQ(currentTags.event.value_or(""), "ICS game");
    EXPECT_EQ(currentTags.site.value_or(""), "chess.example.org");
}

TEST_F(MoveListTest, ListStartingWithBlacksMoveFillsFromPlyOne) {
    // White to move at move 3 is ply 4, which is where the list has to end.
    ObserveFrom(RuyLopez[4], 'W', 3);
    EXPECT_EQ(server.Sent(), "$moves 7\n");
    // The header of the asked-for list has been seen; its start position comes as a board.
    ics.moveListState = 2;
    // Black to move at move 1 makes this ply 1, so the list's start position is the one after e4,
    // not the usual opening position.
    ReadBoardLine(BoardLineOf(RuyLopez[1], 'B', 1).c_str());
    ASSERT_TRUE(controller.blackMovesFirst);
    // The "..." fills White's place in move 1 without being a move. So e5 is stored at ply 1, Nf3
    // at 2 and Nc6 at 3, which reaches the board at ply 4.
    ListArrives(
        "alice bob\n  1.  ...     (0:00)     e5      (0:00)\n"
        "  2.  Nf3     (0:02)     Nc6     (0:01)\n      {Still in progress} *\n");
    EXPECT_TRUE(frontEnd.errors.empty()) << frontEnd.errors.front();
    EXPECT_EQ(gameRecord.backwardMost, 1);
    EXPECT_EQ(gameRecord.forwardMost, 4);
    EXPECT_EQ(San(1), "e5 (0:00)");
    EXPECT_EQ(San(2), "Nf3 (0:02)");
    EXPECT_EQ(San(3), "Nc6 (0:01)");
    EXPECT_EQ(San(0), "") << "no move is stored before the first";
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[2], FromPlacement(RuyLopez[2])));
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[3], FromPlacement(RuyLopez[3])));
}

TEST_F(MoveListTest, UnrequestedListOfAGameWithoutNumberIsStoredWhole) {
    gameMode = ModeIcsObserving;
    // With no game number and no board line before it, there is no known ply to join, so all three
    // moves are kept and the game starts at 0.
    ics.icsGameNumber = -1;
    ListArrives("alice bob\n  1.  e4  (0:00)  e5  (0:00)\n  2.  Nf3  (0:00)\n");
    EXPECT_EQ(gameRecord.forwardMost, 3);
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[3], FromPlacement(RuyLopez[3])));
}

TEST_F(MoveListTest, MovesPastTheBoardAreNotStored) {
    // The board stands at ply 2, so e4 and e5 lead up to it, while Nf3 and Nc6 would be plies 2
    // and 3 and are dropped.
    ObserveFrom(RuyLopez[2], 'W', 2);
    ListArrives("alice bob\n  1.  e4  (0:00)  e5  (0:00)\n  2.  Nf3  (0:00)  Nc6  (0:00)\n");
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_EQ(San(2), "");
}

struct BadListCase {
    const char* name;
    const char* moves;
    const char* error;
    // Also the index of the first move that must be missing, since plies count from 0.
    int pliesStored;
};

// MoveListTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BadListTest : public MoveListTest, public ::testing::WithParamInterface<BadListCase> {};

TEST_P(BadListTest, IsReportedAndKeepsWhatCameBefore) {
    const BadListCase& c = GetParam();
    // The lists in the table have at most five moves and so cannot reach this board. The known
    // game must go on starting at ply 18 even though some earlier moves are stored.
    ObserveFrom("4k3/8/8/8/8/8/8/4K3", 'W', 10);  // ply 18
    ListArrives(std::string("alice bob\n") + c.moves);
    // This has to stop the test on failure, because the next line reads the first error.
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], c.error);
    EXPECT_EQ(gameRecord.backwardMost, 18);
    EXPECT_EQ(gameRecord.forwardMost, 18);
    for (int p = 0; p < c.pliesStored; ++p) EXPECT_NE(San(p), "") << "ply " << p;
    EXPECT_EQ(San(c.pliesStored), "");
}

// After 2. d3 d6 the knights on b1 and f3 can both go to d2, so four plies stand before the
// ambiguous one. After 1. e4 e5 the queen on d1 has no way to h8, so two plies stand.
const BadListCase BadListCases[] = {
    {"GapBeforeTheBoard", "  1.  e4  (0:00)  e5  (0:00)\n", "Gap in move list", 2},
    {"AmbiguousKnightMove", "  1.  Nf3  Nf6\n  2.  d3  d6\n  3.  Nd2\n",
     "Ambiguous move in ICS output: \"Nd2\"", 4},
    {"ImpossibleQueenMove", "  1.  e4  e5\n  2.  Qh8\n", "Illegal move in ICS output: \"Qh8\"", 2},
};

INSTANTIATE_TEST_SUITE_P(Lists, BadListTest, ::testing::ValuesIn(BadListCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct ResultCase {
    const char* name;
    const char* ending;
    MoveKind result;
    const char* details;
};

class ListResultTest : public MoveListTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ListResultTest, GoesIntoTheTags) {
    const ResultCase& c = GetParam();
    ObserveFrom(RuyLopez[2], 'W', 2);
    ListArrives(std::string("alice bob\n  1.  e4  (0:00)  e5  (0:00)\n      ") + c.ending + "\n");
    EXPECT_TRUE(frontEnd.errors.empty());
    EXPECT_EQ(currentTags.result, c.result);
    // The fallback text tells missing details from empty ones: a bare "1-0" must leave details
    // that are set but empty.
    EXPECT_EQ(currentTags.resultDetails.value_or("(none)"), c.details);
    EXPECT_EQ(gameRecord.backwardMost, 0);
}

const ResultCase ResultCases[] = {
    {"ResignationInBraces", "{White resigns} 0-1", ResultBlackWins, "White resigns"},
    {"DrawInBraces", "{Game drawn by mutual agreement} 1/2-1/2", ResultDraw,
     "Game drawn by mutual agreement"},
    {"InProgress", "{Still in progress} *", ResultUnfinished, "Still in progress"},
    {"BareScore", "1-0", ResultWhiteWins, ""},
};

INSTANTIATE_TEST_SUITE_P(Endings, ListResultTest, ::testing::ValuesIn(ResultCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MoveListTest, ExaminedListStopsAtItsResult) {
    // Relation 2 makes this an examined game. The same ending gives a win for Black when the game
    // is observed.
    ReadBoardLine(BoardLineOf(RuyLopez[2], 'W', 2, "none", 2).c_str());
    ASSERT_EQ(gameMode, ModeIcsExamining);
    ASSERT_EQ(gameRecord.backwardMost, 2);
    ListArrives("alice bob\n  1.  e4  (0:00)  e5  (0:00)\n      {White resigns} 0-1\n");
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_EQ(currentTags.result, ResultUnfinished) << "an examined game has no result yet";
    EXPECT_EQ(San(1), "e5 (0:00)");
}

TEST_F(MoveListTest, ExistingEventIsKept) {
    ObserveFrom(RuyLopez[2], 'W', 2);
    // Set after the board and before the list, so the list finds an event in place; without one it
    // writes "ICS game".
    currentTags.event = "ICS rated blitz match";
    // The names differ from the alice and bob of the board line, which shows that the list's own
    // header decides the player tags.
    ListArrives("carol   dave\n  1.  e4  (0:00)  e5  (0:00)\n");
    EXPECT_EQ(currentTags.event.value_or(""), "ICS rated blitz match");
    EXPECT_EQ(currentTags.white.value_or(""), "carol");
    EXPECT_EQ(currentTags.black.value_or(""), "dave");
}

}  // namespace
}  // namespace pavlor
