/*
 * Tests how moves enter the game record, how they reach the display, how time-control texts are
 * read and what a reset puts back. The tests share program-wide state such as gameRecord,
 * currentTags, appSettings, controller and the clock values, so the fixture resets it before a
 * test begins. RecordMove adds a position at the end of the record and leaves the displayed ply
 * alone; ShowRecordedMove, called after it with the same squares, brings the display forward and
 * stores the clocks. A RecordingFrontEnd collects redraws, messages, titles and fatal errors for
 * the assertions to read.
 */
#include "controller/game_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "clocks/clocks.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

// Rank 8 first, as a diagram reads.
BoardSquares Board(const char* const (&rows)[8]) {
    // Boards are indexed [rank][file] with rank 0 as White's first rank, so the text rows are
    // stored upside down: the 'P' in row 1, column 4 of promotionBoard lands at board[6][4], which
    // is e7. Eight rows of at least eight characters are needed, because lengths are not checked.
    BoardSquares board{};
    for (int row = 0; row < 8; ++row)
        for (int file = 0; file < 8; ++file) {
            char c = rows[row][file];
            board[7 - row][file] = c == '.' ? EmptySquare : PieceFromLetter(c);
        }
    return board;
}

// The Black king stands on h8 with f8 and g8 empty, so a queen made on e8 gives check along the
// rank while a knight there does not. That is why only the queen rows expect a "+".
const BoardSquares promotionBoard = Board({".......k", "....P...", "........", "........",
                                           "........", "........", "........", "....K..."});
const BoardSquares castlingBoard = Board({"r...k..r", "pppppppp", "........", "........",
                                          "........", "........", "PPPPPPPP", "R...K..R"});
// After Ra1-a8 the king on g8 is attacked along its rank and shut in by its own pawns on f7, g7
// and h7, so the text must end in "#".
const BoardSquares mateBoard = Board({"......k.", ".....ppp", "........", "........", "........",
                                      "........", ".....PPP", "R.....K."});

// Files and ranks count from 0, so e2 is 4, 1. For a drop, fromFile holds the piece and fromRank
// is DropRank.
struct RecordCase {
    const char* name;
    BoardSquares board;
    ChessVariant variant;
    int fromFile, fromRank, toFile, toRank;
    char promo;
    const char* moveText;
    const char* san;
};

class GameRecordTest : public ::testing::Test {
  protected:
    // The frontEnd member is constructed before this body runs, so the reset happens with the
    // recording front end already in existence.
    GameRecordTest() { test::ResetBackEndState(); }
    test::RecordingFrontEnd frontEnd;
};

TEST_F(GameRecordTest, RecordMoveWritesCoordinateAndSanTextsWithMarks) {
    // The promotion rows separate the two texts: with promo 0 or 'x' the coordinate text gets no
    // suffix, yet the pawn still becomes a queen and the SAN text says "=Q".
    const RecordCase cases[] = {
        {"pawn", standardStartPosition, VariantNormal, 4, 1, 4, 3, 0, "e2e4\n", "e4"},
        {"knight", standardStartPosition, VariantNormal, 6, 0, 5, 2, 0, "g1f3\n", "Nf3"},
        {"queening", promotionBoard, VariantNormal, 4, 6, 4, 7, 'q', "e7e8q\n", "e8=Q+"},
        {"under", promotionBoard, VariantNormal, 4, 6, 4, 7, 'n', "e7e8n\n", "e8=N"},
        {"default", promotionBoard, VariantNormal, 4, 6, 4, 7, 0, "e7e8\n", "e8=Q+"},
        {"x means none", promotionBoard, VariantNormal, 4, 6, 4, 7, 'x', "e7e8\n", "e8=Q+"},
        {"castling", castlingBoard, VariantNormal, 4, 0, 6, 0, 0, "e1g1\n", "O-O"},
        {"long", castlingBoard, VariantNormal, 4, 0, 2, 0, 0, "e1c1\n", "O-O-O"},
        {"mate", mateBoard, VariantNormal, 0, 0, 0, 7, 0, "a1a8\n", "Ra8#"},
        {"drop", standardStartPosition, VariantCrazyhouse, BlackKnight, DropRank, 4, 3, 0, "N@e4\n",
         "N@e4"},
    };
    for (const RecordCase& c : cases) {
        // Without a reset for each row forwardMost would keep growing, and the checks for ply 1
        // and for the texts at index 0 would fail from the second row on.
        test::ResetBackEndState();
        gameRecord.positions[0] = c.board;
        currentTags.variant = c.variant;
        RecordMove(c.fromFile, c.fromRank, c.toFile, c.toRank, c.promo);
        EXPECT_EQ(gameRecord.forwardMost, 1) << c.name;
        // Recording alone must not move the display; that is left to ShowRecordedMove.
        EXPECT_EQ(gameRecord.currentPly, 0) << c.name;
        EXPECT_STREQ(MoveTextAt(0), c.moveText) << c.name;
        EXPECT_STREQ(SanTextAt(0), c.san) << c.name;
    }
}

TEST_F(GameRecordTest, RecordMovePlaysTheMoveOnACopyAndForgetsTheOldResult) {
    gameRecord.positions[0] = promotionBoard;
    // Index 1 is the slot the next move fills, so a comment left there from an earlier line must
    // not attach itself to the new move.
    gameRecord.comments[1] = "stale comment";
    currentTags.result = ResultWhiteWins;
    currentTags.resultDetails = "White mates";
    RecordMove(4, 6, 4, 7, 0);
    EXPECT_EQ(gameRecord.positions[1][7][4], WhiteQueen);
    // The pawn is still on e7 in position 0, which shows that the move was played on a copy and
    // that stepping back finds the old board.
    EXPECT_EQ(gameRecord.positions[0][6][4], WhitePawn);
    EXPECT_TRUE(gameRecord.comments[1].empty());
    EXPECT_EQ(currentTags.result, ResultUnfinished);
    EXPECT_FALSE(currentTags.resultDetails.has_value());
}

TEST_F(GameRecordTest, TheRecordHoldsNineHundredNinetyNinePliesAndNoMore) {
    // Jumps straight to ply 998 instead of playing that many moves. The position at 998 has to be
    // filled in as well, since the next move is played from it.
    gameRecord.forwardMost = gameRecord.currentPly = 998;
    gameRecord.positions[998] = standardStartPosition;
    RecordMove(6, 0, 5, 2, 0);
    EXPECT_EQ(gameRecord.forwardMost, 999);
    try {
        // With forwardMost at 999 a further position has no room. The fatal error surfaces as a
        // ProgramEnded exception, so the test can carry on and check that the record did not grow.
        RecordMove(6, 7, 5, 5, 0);
        ADD_FAILURE() << "the 1000th position was recorded";
    } catch (const test::ProgramEnded& end) {
        EXPECT_EQ(end.status, 1);
    }
    // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when it
    // is empty.
    ASSERT_EQ(frontEnd.fatals.size(), 1u);
    EXPECT_EQ(frontEnd.fatals[0], "Fatal Error: Game too long; increase MAX_MOVES and recompile");
    EXPECT_EQ(gameRecord.forwardMost, 999);
}

// An increment of -1 selects play by periods, where moves is kept as periodMoves; 0 or more
// selects an increment in seconds, and periodMoves becomes 0.
struct TimeControlCase {
    const char* text;
    int increment, moves;
    bool ok;
    long base, incrementMs;
    int periodMoves;
};

TEST_F(GameRecordTest, TimeControlTexts) {
    // A plain number is minutes and a colon adds seconds: "2:05" is 2 * 60 + 5 = 125 seconds, or
    // 125000 ms, and its increment of 3 becomes 3000 ms. A text with nothing before the colon is
    // rejected, although "0:30" is accepted.
    const TimeControlCase cases[] = {
        {"5", -1, 40, true, 300000, 0, 40},     {"0:30", -1, 40, true, 30000, 0, 40},
        {"2:05", 3, 40, true, 125000, 3000, 0}, {"1", 0, 40, true, 60000, 0, 0},
        {"abc", -1, 40, false, 0, 0, 0},        {"", 0, 40, false, 0, 0, 0},
        {":30", 0, 40, false, 0, 0, 0},
    };
    for (const TimeControlCase& c : cases) {
        // Clears the previous row's values, so the zeros expected after a rejected text cannot be
        // confused with leftovers.
        ResetClocks();
        EXPECT_EQ(ParseTimeControlText(c.text, c.increment, c.moves), c.ok) << c.text;
        EXPECT_EQ(baseTimeMs, c.base) << c.text;
        EXPECT_EQ(incrementMs, c.incrementMs) << c.text;
        EXPECT_EQ(periodMoves, c.periodMoves) << c.text;
    }
}

TEST_F(GameRecordTest, WhilePausedEngineMovesAreRecordedButNotShown) {
    appSettings.noChessProgram = true;
    gameMode = ModeMachineWhite;
    controller.pauseActive = true;
    RecordMove(4, 1, 4, 3, 0);
    ShowRecordedMove(4, 1, 4, 3);
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_EQ(frontEnd.redraws, 0);
    EXPECT_TRUE(frontEnd.messages.empty());
    controller.pauseActive = false;
    RecordMove(4, 6, 4, 4, 0);
    ShowRecordedMove(4, 6, 4, 4);
    // The display goes from 0 to 2 in one call: showing the second move also catches up with the
    // one recorded during the pause.
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_EQ(frontEnd.LastMessage(), "1... e5");
    EXPECT_EQ(LastMoveHighlight().toY, 4);
}

TEST_F(GameRecordTest, ShownMovesStoreBothClocksAtTheNewPosition) {
    appSettings.noChessProgram = true;
    gameMode = ModeEditGame;
    whiteTimeLeft = 1234;
    blackTimeLeft = 5678;
    RecordMove(4, 1, 4, 3, 0);
    ShowRecordedMove(4, 1, 4, 3);
    EXPECT_EQ(gameRecord.whiteClockAt[1], 1234);
    EXPECT_EQ(gameRecord.blackClockAt[1], 5678);
    EXPECT_TRUE(BoardsEqual(frontEnd.lastBoard, gameRecord.positions[1]));
}

TEST_F(GameRecordTest, ResetReturnsToAnEmptyGameAndLogsTheOldMode) {
    std::string log = ::testing::TempDir() + "reset.debug";
    appSettings.noChessProgram = true;
    appSettings.debugMode = true;
    OpenDebugLog(log.c_str());
    // Sets five minutes per side, the source of the 300000 ms that both clocks must show again
    // after the reset.
    ParseTimeControlText("5", -1, 40);
    gameMode = ModeEditGame;
    RecordMove(4, 1, 4, 3, 0);
    ShowRecordedMove(4, 1, 4, 3);
    // This and the next two lines dirty state that a fresh game must not inherit, so the checks
    // below cannot pass merely because nothing was ever set.
    gameRecord.comments[0] = "opening";
    controller.whiteFlagFell = controller.pauseActive = true;
    controller.coachMode = 2;
    Reset(true);
    // The log is closed before it is read back, so that its buffered text has reached the file.
    CloseDebugLog();
    EXPECT_EQ(gameMode, ModeBeginning);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_TRUE(gameRecord.comments[0].empty());
    EXPECT_FALSE(controller.whiteFlagFell || controller.pauseActive);
    EXPECT_TRUE(controller.firstMovePending);
    EXPECT_EQ(controller.coachMode, 0);
    EXPECT_EQ(whiteTimeLeft, 300000);
    EXPECT_EQ(gameRecord.blackClockAt[0], 300000);
    EXPECT_TRUE(BoardsEqual(frontEnd.lastBoard, standardStartPosition));
    EXPECT_EQ(frontEnd.titles.back(), "Pavlor");
    EXPECT_EQ(MessageLineText(), "");
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The logged mode has to be the one in force before the call, so Reset must write this line
    // before it switches to ModeBeginning.
    EXPECT_NE(text.str().find("Reset(1): gameMode 6\n"), std::string::npos) << text.str();
}

TEST_F(GameRecordTest, TwoKingsStartsFromItsOwnSetUpPosition) {
    appSettings.noChessProgram = true;
    appSettings.variant = "twokings";
    // Reset picks the variant from the settings by name. Passing false leaves the screen alone,
    // hence the zero redraws below, whereas the test above passes true and finds the start board
    // drawn.
    Reset(false);
    EXPECT_EQ(currentTags.variant, VariantTwoKings);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[0], twoKingsStartPosition));
    EXPECT_TRUE(controller.fromSetupPosition);
    EXPECT_EQ(frontEnd.redraws, 0);
}

}  // namespace
}  // namespace pavlor
