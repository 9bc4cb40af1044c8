/*
 * Checks conversion between boards and FEN text in both directions, and how a pasted text replaces
 * the running game. The fixture resets the back end before each test; Play and Load then put
 * boards into the global gameRecord, because WriteFen takes a ply number and not a board. Outside
 * position editing, the side to move, the move number and the en-passant square come from the ply
 * and the stored move text, so positions, moveText and the ply indices have to agree before a
 * position is written.
 */
#include "chess/fen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "chess/rules.h"
#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "support/back_end_state.h"
#include "support/case_name.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

using test::CaseName;

class FenTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ResetBackEndState(); }

    // Plays coordinate moves from the start position into the record.
    static void Play(std::initializer_list<const char*> moves) {
        GameRecord& r = gameRecord;
        int ply = r.forwardMost;
        for (const char* m : moves) {
            r.positions[ply + 1] = r.positions[ply];
            // For "e2e4" this passes from rank 1, file 4 and to rank 3, file 4. m[4] is the
            // promotion letter, or the terminating zero of a four-character move.
            ApplyMoveToBoard(m[1] - '1', m[0] - 'a', m[3] - '1', m[2] - 'a', m[4],
                             r.positions[ply + 1], VariantNormal);
            std::snprintf(r.moveText[ply].data(), MoveTextSize, "%s\n", m);
            ++ply;
        }
        r.forwardMost = r.currentPly = ply;
    }

    // Replaces the board of one ply only. The side in the text is read and dropped, so callers
    // pick a ply of matching parity. A failed ASSERT_TRUE leaves this helper but not the calling
    // test.
    static void Load(int ply, const char* fen) {
        bool black = false;
        ASSERT_TRUE(ReadFen(gameRecord.positions[ply], black, fen)) << fen;
    }

    test::RecordingFrontEnd frontEnd;
};

TEST_F(FenTest, WritesTheStartPosition) {
    EXPECT_EQ(WriteFen(0), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST_F(FenTest, WritesTheSquareBehindADoubleStep) {
    Play({"e2e4"});
    EXPECT_EQ(WriteFen(1), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    Play({"e7e5"});
    EXPECT_EQ(WriteFen(2), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    Play({"g1f3"});
    EXPECT_EQ(WriteFen(3), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2");
}

TEST_F(FenTest, CastlingLettersFollowThePiecesOnly) {
    Play({"e2e4", "e7e5", "e1e2"});
    EXPECT_EQ(WriteFen(3), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 0 2");
    // Back on its square after moving: the letters come back.
    Play({"e8e7", "e2e1"});
    EXPECT_EQ(WriteFen(5), "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQ - 0 3");
    Load(6, "4k2r/8/8/8/8/8/8/R3K3 w");
    EXPECT_EQ(WriteFen(6), "4k2r/8/8/8/8/8/8/R3K3 w Qk - 0 4");
    // Kings on the d-file get no letters, although the rules let them castle from there. Ply 6
    // gives move number 6 / 2 + 1 = 4.
    Load(6, "r2k3r/8/8/8/8/8/8/R2K3R w");
    EXPECT_EQ(WriteFen(6), "r2k3r/8/8/8/8/8/8/R2K3R w - - 0 4");
}

TEST_F(FenTest, ARecordStartingWithBlackWritesItsFirstPosition) {
    GameRecord& r = gameRecord;
    Load(1, "4k3/8/8/8/4P3/8/8/4K3 b");
    std::strcpy(r.moveText[0].data(), "e2e4\n");  // left over: there is no move before ply 1
    // Ply 1 becomes the oldest ply of the record, so the left-over "e2e4" must not produce an e3
    // square, even though a white pawn does stand on e4.
    r.backwardMost = r.currentPly = r.forwardMost = 1;
    EXPECT_EQ(WriteFen(1), "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
}

TEST_F(FenTest, PositionEditingTakesTheSideFromTheSetUp) {
    gameMode = ModeEditPosition;
    controller.blackMovesFirst = true;
    EXPECT_EQ(WriteFen(0), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    controller.blackMovesFirst = false;
    // Ply 1 would be Black's turn by parity, so the " w " just after the 43 characters of the
    // placement must come from blackMovesFirst.
    gameRecord.positions[1] = gameRecord.positions[0];
    EXPECT_EQ(WriteFen(1).substr(43, 3), " w ");
}

TEST_F(FenTest, APlyOutsideTheRecordGivesNoText) {
    EXPECT_EQ(WriteFen(-1), "");
    EXPECT_EQ(WriteFen(MAX_MOVES), "");
}

struct ReadCase {
    const char* text;
    bool accepted;
    const char* placement;  // as written back, when accepted
    bool blackToMove;
};
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.text;
}

class ReadFenCases : public FenTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFenCases, ReadOrReject) {
    const ReadCase& c = GetParam();
    BoardSquares board{};
    // Starting from the wrong side makes the check below fail if ReadFen accepts a text without
    // setting the side.
    bool black = !c.blackToMove;
    ASSERT_EQ(ReadFen(board, black, c.text), c.accepted) << c.text;
    if (!c.accepted) return;
    EXPECT_EQ(black, c.blackToMove) << c.text;
    gameRecord.positions[2] = board;
    std::string fen = WriteFen(2);
    EXPECT_EQ(fen.substr(0, fen.find(' ')), c.placement) << c.text;
}

// An 'x' stands for one empty square, a 0 for none, and ranks left out stay empty. Extra slashes
// and spaces before the side are skipped. A rank of more than eight squares is refused, as in "72"
// (7 + 2 = 9), and so is a text without a lower-case side letter where it is expected.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadFenCases,
    ::testing::Values(
        ReadCase{"8/8/8/8/8/8/8/8 w", true, "8/8/8/8/8/8/8/8", false},
        ReadCase{"4k3/8/8/8/8/8/8/4K3 b - - 12 40", true, "4k3/8/8/8/8/8/8/4K3", true},
        ReadCase{"rnbqkbnr/pppppppp w KQkq", true, "rnbqkbnr/pppppppp/8/8/8/8/8/8", false},
        ReadCase{"x6k/8/8/8/8/8/8/K7 w", true, "7k/8/8/8/8/8/8/K7", false},
        ReadCase{"0/71/8/8/8/8/8/8 b", true, "8/8/8/8/8/8/8/8", true},
        ReadCase{"8/8/8/8/8/8/8/8/  /w", true, "8/8/8/8/8/8/8/8", false},
        ReadCase{"9/8/8/8/8/8/8/8 w", false}, ReadCase{"72/8/8/8/8/8/8/8 w", false},
        ReadCase{"ppppppppp/8/8/8/8/8/8/8 w", false}, ReadCase{"8/8/8/8/8/8/8/8", false},
        ReadCase{"8/8/8/8/8/8/8/8   ", false}, ReadCase{"8/8/8/8/8/8/8/8 W", false},
        ReadCase{"8/8/8/8/8/8/8/8 - w", false}, ReadCase{"4k3/8/8/8/8/8/8/4K3?w", false},
        ReadCase{"", false}),
    [](const auto& param) { return CaseName(param.param.text, param.index); });

TEST_F(FenTest, NoTextIsRejected) {
    BoardSquares board{};
    bool black = false;
    EXPECT_FALSE(ReadFen(board, black, nullptr));
}

TEST_F(FenTest, WrittenPositionsReadBack) {
    Play({"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4", "f3d4", "g8f6", "b1c3", "a7a6"});
    for (int ply = 0; ply <= gameRecord.forwardMost; ++ply) {
        BoardSquares board{};
        bool black = false;
        ASSERT_TRUE(ReadFen(board, black, WriteFen(ply).c_str()));
        EXPECT_TRUE(BoardsEqual(board, gameRecord.positions[ply])) << ply;
        EXPECT_EQ(black, ply % 2 == 1);
    }
}

TEST_F(FenTest, PastingSetsUpANewGameFromThePosition) {
    Play({"e2e4", "e7e5"});
    // Black is to move in this text, so the new record has to begin at ply 1: even plies belong to
    // White. The two moves played before must be gone.
    PasteFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    BoardSquares expected{};
    bool black = false;
    ASSERT_TRUE(ReadFen(expected, black, "4k3/8/8/8/8/8/4P3/4K3 b"));
    const GameRecord& r = gameRecord;
    EXPECT_TRUE(frontEnd.errors.empty());
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_TRUE(controller.blackMovesFirst);
    EXPECT_TRUE(controller.fromSetupPosition);
    EXPECT_EQ(r.backwardMost, 1);
    EXPECT_EQ(r.currentPly, 1);
    EXPECT_EQ(r.forwardMost, 1);
    EXPECT_TRUE(BoardsEqual(r.positions[1], expected));
    EXPECT_TRUE(BoardsEqual(frontEnd.lastBoard, expected));
}

TEST_F(FenTest, PastingWhileSettingUpReplacesThePosition) {
    EnterEditPosition();
    ASSERT_EQ(gameMode, ModeEditPosition);
    PasteFen("8/8/8/8/8/8/8/K6k w");
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(WriteFen(0), "8/8/8/8/8/8/8/K6k w - - 0 1");
}

TEST_F(FenTest, PastingABadTextChangesNothing) {
    Play({"e2e4"});
    // Empty and null texts are ignored silently; the unreadable text further down is reported as
    // an error.
    PasteFen("");
    PasteFen(nullptr);
    EXPECT_TRUE(frontEnd.errors.empty());
    PasteFen("not a position");
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Bad FEN position in clipboard");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_EQ(WriteFen(0), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

}  // namespace
}  // namespace pavlor
