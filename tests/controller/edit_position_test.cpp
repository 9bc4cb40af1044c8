/*
 * Checks setting up a position by hand, and dropping pieces during a game. Entering set-up moves
 * the shown position to index 0 of the game record, piece menu choices change it there, and
 * leaving set-up sends the result to the engine by FEN or by edit commands. While examining a
 * server game, the same menu choices become server commands and the local board waits for the
 * server. The tests set the global mode directly and read the outcome from the record, the engine
 * wire and the server pipe.
 */
#include "controller/edit_position.h"

#include <gtest/gtest.h>

#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "play_harness.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

class EditPositionTest : public PlayTest {};

TEST_F(EditPositionTest, APositionWithBlackToMoveIsKeptAtPlyOne) {
    gameMode = ModeEditGame;
    PlayMoves({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"});
    // Seven plies have been played, so Black is to move here. The copy is needed because set-up
    // rewrites the record from index 0.
    BoardSquares atSeven = gameRecord.positions[7];
    EnterEditPosition();
    EXPECT_EQ(gameMode, ModeEditPosition);
    EXPECT_TRUE(controller.blackMovesFirst);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[0], atSeven));
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(currentTags.event.value_or(""), "Edited position");

    wire.Clear();
    EnterEditGame();
    EXPECT_EQ(gameMode, ModeEditGame);
    // The parity of the ply tells whose turn it is, and odd means Black. The position therefore
    // goes in at ply 1, and ply 0 gets an empty move text as filler.
    EXPECT_EQ(gameRecord.backwardMost, 1);
    EXPECT_EQ(gameRecord.currentPly, 1);
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[1], atSeven));
    EXPECT_STREQ(MoveTextAt(0), "");
    EXPECT_TRUE(controller.fromSetupPosition);
    // The engine cannot take a FEN: the position goes in edit mode, Black to move first.
    std::string sent = wire.Take(firstEngine);
    // Edit mode has no command for the side to move, so a throwaway White move hands Black the
    // turn first. Then "#" clears the board and the pieces are listed, up to the closing dot.
    EXPECT_NE(sent.find("force\na2a3\nedit\n#\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Ba4\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("c\nRa8\n"), std::string::npos) << "Black's pieces follow \"c\"\n" << sent;
    EXPECT_TRUE(sent.ends_with("Pe5\n.\n")) << sent;
}

TEST_F(EditPositionTest, AnEngineThatKnowsSetboardIsGivenTheFen) {
    firstEngine.knowsSetboard = true;
    gameMode = ModeEditGame;
    EnterEditPosition();
    EditPositionPiece(MenuClearBoard, 0, 0);
    // Arguments are piece, file and rank, counted from 0, so 4, 0 is e1 and 4, 7 is e8.
    EditPositionPiece(WhiteKing, 4, 0);
    EditPositionPiece(BlackKing, 4, 7);
    EditPositionPiece(WhiteRook, 0, 0);
    EditPositionPiece(WhiteRook, 0, 0 + 8);  // off the board: ignored
    // Takes the rook off a1 again, which is why the first rank of the FEN below is 4K3 and not
    // R3K3.
    EditPositionPiece(EmptySquare, 0, 0);
    EditPositionPiece(MenuBlackToMove, 0, 0);
    wire.Clear();
    EnterEditPosition();  // a second time leaves set-up
    EXPECT_EQ(gameMode, ModeEditGame);
    std::string sent = wire.Take(firstEngine);
    EXPECT_NE(sent.find("setboard 4k3/8/8/8/8/8/8/4K3 b"), std::string::npos) << sent;
}

TEST_F(EditPositionTest, PieceMenusOnlyWorkWhileSettingUp) {
    gameMode = ModeEditGame;
    EditPositionPiece(MenuClearBoard, 0, 0);
    // The first try is made outside set-up and must leave the rook on a1. Boards are indexed by
    // rank and then file, the reverse of the argument order of EditPositionPiece.
    EXPECT_EQ(gameRecord.positions[0][0][0], WhiteRook);
    gameMode = ModeEditPosition;
    EditPositionPiece(MenuClearBoard, 0, 0);
    EXPECT_EQ(gameRecord.positions[0][0][4], EmptySquare);
    EXPECT_EQ(frontEnd.lastBoard[0][4], EmptySquare) << "the board is redrawn";
}

struct ServerEditCase {
    const char* name;
    IcsServerKind server;
    int choice, file, rank;
    const char* sent;
};

TEST_F(EditPositionTest, WhileExaminingOnTheServerEditsGoToTheServer) {
    // The start position, with the e-pawns gone, is shown.
    const std::string clearOnNet = [] {
        std::string text;
        // Builds one removal line for each occupied square, by rank and then by file. That is 32
        // starting squares less e2 and e7, so 30 lines.
        for (int rank : {1, 2, 7, 8})
            for (char file = 'a'; file <= 'h'; ++file)
                if (file != 'e' || rank == 1 || rank == 8)
                    text += "$x@" + std::string(1, file) + std::to_string(rank) + "\r\n";
        return text;
    }();
    // File 2 and rank 3 make c4. Black's pieces go out in lower case, and an empty square is sent
    // as x. Only the Free kind gets a single clear command here; on the Net kind the board is
    // emptied square by square.
    const ServerEditCase cases[] = {
        {"Knight", IcsKindFree, WhiteKnight, 2, 3, "$N@c4\r\n"},
        {"BlackQueen", IcsKindFree, BlackQueen, 7, 7, "$q@h8\r\n"},
        {"Empty", IcsKindFree, EmptySquare, 4, 0, "$x@e1\r\n"},
        {"WhiteToMove", IcsKindClub, MenuWhiteToMove, 0, 0, "$tomove white\r\n"},
        {"BlackToMove", IcsKindClub, MenuBlackToMove, 0, 0, "$tomove black\r\n"},
        {"ClearOnFree", IcsKindFree, MenuClearBoard, 0, 0, "$bsetup clear\r\n"},
        {"ClearElsewhere", IcsKindNet, MenuClearBoard, 0, 0, clearOnNet.c_str()},
    };
    for (const ServerEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        appSettings.internetChessServerMode = true;
        ics.icsServerKind = c.server;
        ServerPipe server;
        // Removes the pawns from e2 and e7, so that clearing must follow the board as shown and
        // not a fixed list of starting squares.
        gameRecord.positions[0][1][4] = gameRecord.positions[0][6][4] = EmptySquare;
        gameMode = ModeIcsExamining;
        BoardSquares before;
        CopyBoardSquares(before, gameRecord.positions[0]);
        EditPositionPiece(c.choice, c.file, c.rank);
        EXPECT_EQ(server.Take(), c.sent);
        EXPECT_TRUE(BoardsEqual(gameRecord.positions[0], before))
            << "the server's next board shows the change";
        // Holds for the BlackToMove case too: the turn is sent to the server but not changed
        // locally.
        EXPECT_FALSE(controller.blackMovesFirst);
    }
}

// A null refusal means that no message is checked, and a null moveText means that the drop must
// not add a ply. The analysis case has both null, so only the unchanged ply count is tested.
struct DropCase {
    GameMode mode;
    int plies;  // 0: White to move, 1: Black to move
    const char* refusal;
    const char* moveText;
};

TEST_F(EditPositionTest, DropsFollowTheSideToMove) {
    const DropCase cases[] = {
        {ModeEditGame, 0, nullptr, "N@e4\n"},
        {ModeEditGame, 1, nullptr, "N@e5\n"},
        {ModeMachineWhite, 0, "It is White's turn", nullptr},
        {ModeMachineWhite, 1, nullptr, "N@e5\n"},
        {ModeMachineBlack, 1, "It is Black's turn", nullptr},
        {ModeAnalysis, 0, nullptr, nullptr},
    };
    for (const DropCase& c : cases) {
        Restart();
        gameMode = ModeEditGame;
        if (c.plies) PlayMoves({"d2d4"});
        int before = gameRecord.forwardMost;
        // Set after the move is played in edit mode, so the drop is the first action to meet the
        // mode under test.
        gameMode = c.mode;
        frontEnd.messages.clear();
        // The piece passed is a white knight in each case, yet with Black to move a black one must
        // land. The side to move decides the colour: e4 for White, e5 for Black.
        DropPiece(WhiteKnight, 4, c.plies ? 4 : 3);
        if (c.moveText) {
            ASSERT_EQ(gameRecord.forwardMost, before + 1) << c.mode;
            EXPECT_STREQ(MoveTextAt(before), c.moveText);
            PieceCode dropped = gameRecord.positions[before + 1][c.plies ? 4 : 3][4];
            EXPECT_EQ(dropped, c.plies ? BlackKnight : WhiteKnight);
        } else {
            EXPECT_EQ(gameRecord.forwardMost, before) << c.mode;
        }
        if (c.refusal) {
            EXPECT_TRUE(frontEnd.SawMessage(c.refusal)) << c.refusal;
        }
    }
}

TEST_F(EditPositionTest, NothingIsDroppedOnAnOccupiedSquare) {
    gameMode = ModeEditGame;
    // File 4, rank 1 is e2, where White's pawn still stands.
    DropPiece(WhiteQueen, 4, 1);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_TRUE(frontEnd.SawMessage("That square is occupied"));
}

}  // namespace
}  // namespace pavlor::test
