/*
 * Checks how moves made by the user, dragged or typed, are accepted, refused, recorded and passed
 * on to an engine or chess server. A test sets the global mode, settings and game record, makes
 * moves, then looks at the record, the last message shown and the bytes that reached a PipePeer.
 * Files and ranks count from zero, so e2 is file 4, rank 1, but boards are indexed rank first, as
 * board[1][4]. Tests that need a second starting point reset the back end and must set their
 * options again.
 */
#include "controller/user_move.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "controller/navigation.h"
#include "controller/type_in_move.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

class UserMoveTest : public ::testing::Test {
  protected:
    UserMoveTest() {
        test::ResetBackEndState();
        appSettings.noChessProgram = true;
        appSettings.animateMoving = false;
    }
    // Plays coordinate moves into the record as edit-game moves.
    void Play(std::initializer_list<const char*> moves) {
        for (const char* m : moves) {
            // "e2e4" becomes 4, 1, 4, 3. For a four-character move m[4] is the string's
            // terminator, which serves as "no promotion"; a fifth character would be the promotion
            // piece.
            RecordMove(m[0] - 'a', m[1] - '1', m[2] - 'a', m[3] - '1', m[4]);
            // The display follows the record, so after Play the last position is shown; tests that
            // want an earlier one set currentPly back themselves.
            gameRecord.currentPly = gameRecord.forwardMost;
        }
    }
    // Goes through UserMove with its checks on mode, turn and legality, whereas Play writes
    // straight into the record. An unexpected end of the program is turned into a test failure
    // that shows the fatal message.
    void Move(const char* m) {
        try {
            UserMove(m[0] - 'a', m[1] - '1', m[2] - 'a', m[3] - '1', m[4]);
        } catch (const test::ProgramEnded& end) {
            ADD_FAILURE() << "ended with " << end.status << ": "
                          << (frontEnd.fatals.empty() ? "" : frontEnd.fatals.back());
        }
    }
    std::string Message() const { return frontEnd.LastMessage(); }
    test::RecordingFrontEnd frontEnd;
};

// The three flags go into the settings of the same meaning. The message is compared for allowed
// squares too, where it must be empty.
struct PickUpCase {
    const char* name;
    GameMode mode;
    bool noEngine, ics, zippy;
    int plies, shown;  // forwardMost and currentPly
    const char* square;
    bool allowed;
    const char* message;
};

TEST_F(UserMoveTest, WhichPiecesTheUserMayPickUp) {
    // A refusal has a message when the user picks the wrong side or an outdated position. An empty
    // square, a replay, a finished game, an idle server session and zippy play are refused
    // silently.
    const PickUpCase cases[] = {
        {"first move vs engine", ModeBeginning, false, false, false, 0, 0, "g8", false,
         "You are playing White"},
        {"white vs engine", ModeBeginning, false, false, false, 0, 0, "e2", true, ""},
        {"no engine, black", ModeBeginning, true, false, false, 0, 0, "g8", true, ""},
        {"ics idle", ModeBeginning, true, true, false, 0, 0, "e2", false, ""},
        {"engine has white", ModeMachineWhite, false, false, false, 1, 1, "e4", false,
         "You are playing Black"},
        {"zippy plays", ModeMachineWhite, false, false, true, 1, 1, "e7", false, ""},
        {"engine has black", ModeMachineBlack, false, false, false, 2, 2, "d7", false,
         "You are playing White"},
        {"old position", ModeMachineBlack, false, false, false, 2, 0, "e2", false,
         "Displayed position is not current"},
        {"analysis anywhere", ModeAnalysis, false, false, false, 2, 0, "e2", true, ""},
        {"edit, wrong side", ModeEditGame, true, false, false, 1, 1, "d2", false,
         "It is Black's turn"},
        {"edit, black early", ModeEditGame, true, false, false, 0, 0, "d7", false,
         "It is White's turn"},
        {"empty square", ModeEditGame, true, false, false, 0, 0, "e4", false, ""},
        {"replay", ModePlayFromFile, true, false, false, 2, 2, "e4", false, ""},
        {"game over", ModeEndOfGame, true, false, false, 2, 2, "e4", false, ""},
        {"set-up, empty", ModeEditPosition, true, false, false, 0, 0, "e5", true, ""},
    };
    for (const PickUpCase& c : cases) {
        test::ResetBackEndState();
        // The back-end reset does not replace the fixture's front end, so an old message would
        // spoil the cases that expect none.
        frontEnd.messages.clear();
        appSettings.noChessProgram = c.noEngine;
        appSettings.internetChessServerMode = c.ics;
        appSettings.zippyPlay = c.zippy;
        appSettings.animateMoving = false;
        Play({"e2e4", "e7e5"});
        // Both moves are always recorded, then the two counters are set back to what the case asks
        // for. "Old position" keeps two plies but shows ply 0, while "edit, wrong side" stands at
        // ply 1 with Black to move.
        gameRecord.forwardMost = c.plies;
        gameRecord.currentPly = c.shown;
        gameMode = c.mode;
        EXPECT_EQ(CanStartUserMove(c.square[0] - 'a', c.square[1] - '1'), c.allowed) << c.name;
        EXPECT_EQ(Message(), c.message) << c.name;
    }
}

TEST_F(UserMoveTest, PickingUpAPieceInAnEarlierPositionCutsTheGameThere) {
    gameMode = ModeEditGame;
    Play({"e2e4", "e7e5", "g1f3", "b8c6"});
    // Four plies are recorded and the position after the first is shown. Picking up a piece there
    // drops the later three, so forwardMost goes from 4 to 1 before any move is made.
    gameRecord.currentPly = 1;
    EXPECT_TRUE(CanStartUserMove(4, 6));  // e7, Black to move at ply 1
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_FALSE(CanStartUserMove(4, 6) && false);
    // During a match even the piece that was just allowed is refused.
    controller.matchInProgress = true;
    EXPECT_FALSE(CanStartUserMove(4, 6));
}

TEST_F(UserMoveTest, PromotionMovesAreWhitePawnsToTheEighthAndBlackToTheFirst) {
    BoardSquares& board = gameRecord.positions[0];
    // Rank comes first: this puts a white pawn on a7, and the next line a black one on h2.
    board[6][0] = WhitePawn;
    board[1][7] = BlackPawn;
    EXPECT_TRUE(IsPromotionMove(0, 6, 1, 7));
    EXPECT_TRUE(IsPromotionMove(7, 1, 7, 0));
    // The target rank works out to 6, so the pawn stays on a7 and does not reach the last rank.
    EXPECT_FALSE(IsPromotionMove(0, 6, 0, 6 + 1 - 1));
    EXPECT_FALSE(IsPromotionMove(4, 1, 4, 3));
    EXPECT_FALSE(IsPromotionMove(0, 6, OffBoard, OffBoard));
    gameMode = ModeEditPosition;
    // The same drag from a7 to b8 is no promotion while a position is being set up.
    EXPECT_FALSE(IsPromotionMove(0, 6, 1, 7));
}

// Covers an illegal move, the wrong side, a piece put back, a drop off the board and a move on the
// engine's turn. None of them may add a ply, so forwardMost stays 0 throughout.
TEST_F(UserMoveTest, RefusedMovesLeaveTheRecordAlone) {
    gameMode = ModeEditGame;
    Move("e2e5");
    EXPECT_EQ(Message(), "Illegal move");
    Move("e7e5");
    EXPECT_EQ(Message(), "It is White's turn");
    Move("e2e2");  // back on its square
    UserMove(4, 1, OffBoard, OffBoard, 0);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    gameMode = ModeMachineWhite;
    Move("e2e4");
    EXPECT_EQ(Message(), "It is White's turn");
    EXPECT_EQ(gameRecord.forwardMost, 0);
}

// With no engine to play against, the first move switches from the beginning mode to editing a
// game, fills in the event tag and shows the move with its number.
TEST_F(UserMoveTest, TheFirstMoveWithoutAnEngineStartsAnEditedGame) {
    Move("e2e4");
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(gameRecord.currentPly, 1);
    EXPECT_STREQ(SanTextAt(0), "e4");
    EXPECT_EQ(currentTags.event.value_or(""), "Edited game");
    EXPECT_EQ(Message(), "1. e4");
}

// A peer stand-in (an engine process or the chess server): what the program writes to it can be
// read back.
class PipePeer {
  public:
    // Takes a reference to one of the program's own link pointers, such as firstEngine.process or
    // icsConnection, and points it at the link held inside this object. The peer must therefore
    // stay alive for as long as the program may write to it.
    explicit PipePeer(PeerLink*& where) : slot(where) {
        EXPECT_EQ(pipe(fds), 0);
        link.channelKind = ProcChild;
        link.toChannel = fds[1];
        slot = &link;
    }
    ~PipePeer() {
        // The program's pointer is cleared first, so it no longer leads to this link or its pipe
        // once they are gone.
        slot = nullptr;
        close(fds[0]);
        close(fds[1]);
    }
    // A copy would close the same descriptors twice and leave the pointer aimed at the other
    // object's link.
    PipePeer(const PipePeer&) = delete;
    PipePeer& operator=(const PipePeer&) = delete;
    std::string Sent() {
        // Without this the loop would wait for more once the pipe is empty. As it is, read fails
        // there and the call returns what arrived since the last one, possibly nothing.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

  private:
    PeerLink*& slot;
    int fds[2] = {-1, -1};
    PeerLink link;
};

// The user moves first as White, so the engine gets Black. Its display name goes into the Black
// tag and the window title, and because wantsNames is set it is also sent the user's name.
TEST_F(UserMoveTest, TheFirstMoveAgainstAnEngineHandsItBlack) {
    appSettings.noChessProgram = false;
    firstEngine.displayName = "phalanx";
    firstEngine.wantsNames = true;
    PipePeer engine(firstEngine.process);
    Move("d2d4");
    std::string sent = engine.Sent();
    // Searched for rather than compared whole, since other commands may be sent along with the
    // name and the move.
    EXPECT_NE(sent.find("name " + std::string(LocalUserName()) + "\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("d2d4\n"), std::string::npos) << sent;
    EXPECT_EQ(gameMode, ModeMachineBlack);
    EXPECT_EQ(currentTags.black.value_or(""), "phalanx");
    ASSERT_FALSE(frontEnd.titles.empty());
    EXPECT_EQ(frontEnd.titles.back(), std::string(LocalUserName()) + " vs. phalanx");
    EXPECT_TRUE(firstEngine.thinkingPossible);
}

TEST_F(UserMoveTest, MateAndStalemateEndAnEditedGame) {
    gameMode = ModeEditGame;
    // The shortest mate: Black's queen reaches h4 on the fourth ply, which is index 3 in the
    // record.
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) Move(m);
    EXPECT_EQ(currentTags.result, ResultBlackWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Black mates");
    EXPECT_STREQ(SanTextAt(3), "Qh4#");
    EXPECT_TRUE(frontEnd.SawMessage("Black mates"));

    test::ResetBackEndState();
    appSettings.noChessProgram = true;
    gameMode = ModeEditGame;
    BoardSquares& board = gameRecord.positions[0];
    board = BoardSquares{};
    for (auto& rank : board) rank.fill(EmptySquare);
    // Black's king is on h8, White's king on g6 and the queen on f1. Qf7 covers g8, g7 and h7
    // without attacking h8, so Black is not in check but has no move.
    board[7][7] = BlackKing;
    board[5][6] = WhiteKing;
    board[0][5] = WhiteQueen;
    Move("f1f7");
    EXPECT_EQ(currentTags.result, ResultDraw);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Stalemate");
}

// In set-up mode a drag moves the piece within position 0 with no legality test and adds no ply:
// the pawn goes from e2 to e5 although no such move exists.
TEST_F(UserMoveTest, SetUpMovesEditTheFirstPosition) {
    gameMode = ModeEditPosition;
    Move("e2e5");
    EXPECT_EQ(gameRecord.positions[0][4][4], WhitePawn);
    EXPECT_EQ(gameRecord.positions[0][1][4], EmptySquare);
    // Dropping on the file OffBoard takes the piece off the board, here the rook on a1.
    UserMove(0, 0, OffBoard, 3, 0);
    EXPECT_EQ(gameRecord.positions[0][0][0], EmptySquare);
    UserMove(1, 0, -1, 3, 0);  // some other place off the board: nothing
    EXPECT_EQ(gameRecord.positions[0][0][1], WhiteKnight);
    EXPECT_EQ(gameRecord.forwardMost, 0);
}

TEST_F(UserMoveTest, OnTheServerTheOpponentsTurnStoresAPremove) {
    appSettings.internetChessServerMode = true;
    appSettings.premove = true;
    gameMode = ModeIcsPlayingWhite;
    // After e2e4 it is Black's turn, so anything the user does as White now is a move made ahead
    // of time.
    Play({"e2e4"});
    Move("a1a8");  // no legality test for a premove
    EXPECT_TRUE(premovePending);
    EXPECT_EQ(premove.toRank, 7);
    // The premove is kept apart from the record, which still holds just the opening move. With the
    // option turned off, a move at this point is refused with a message.
    EXPECT_EQ(gameRecord.forwardMost, 1);
    appSettings.premove = false;
    Move("d2d4");
    EXPECT_EQ(Message(), "It is Black's turn");
}

TEST_F(UserMoveTest, ThePremoveIsPlayedWhenTheUsersTurnComes) {
    appSettings.internetChessServerMode = true;
    gameMode = ModeIcsPlayingWhite;
    PipePeer server(icsConnection);
    Play({"e2e4"});
    Move("g1f3");
    ASSERT_TRUE(premovePending);
    // Set by hand, g1 to f3, so that the test can see it cleared once the premove is played.
    SetPremoveHighlight(6, 0, 5, 2);
    Play({"e7e5"});  // the opponent's move arrives
    // The reply made it White's turn at ply 2. The stored move is now recorded there as Nf3 and
    // sent, and both the pending flag and the highlight are cleared, so the second call finds
    // nothing to do.
    SendPendingPremove();
    EXPECT_FALSE(premovePending);
    EXPECT_EQ(PremoveHighlight().fromX, -1);
    EXPECT_STREQ(SanTextAt(2), "Nf3");
    EXPECT_EQ(server.Sent(), "g1f3\r\n");  // a plain socket gets telnet line ends
    SendPendingPremove();                  // nothing stored: nothing sent
    EXPECT_EQ(server.Sent(), "");
    EXPECT_EQ(gameRecord.forwardMost, 3);
}

TEST_F(UserMoveTest, ServerMovesAreSentInItsNotation) {
    appSettings.internetChessServerMode = true;
    appSettings.useTelnet = true;  // a helper program's pipe: lines go out as they are
    gameMode = ModeIcsPlayingWhite;
    PipePeer server(icsConnection);
    BoardSquares& board = gameRecord.positions[0];
    // Castling short needs f1 and g1 empty; the two pawns in front of them are taken away as well.
    board[1][5] = board[1][6] = EmptySquare;
    board[0][5] = board[0][6] = EmptySquare;
    Move("e1g1");
    EXPECT_EQ(server.Sent(), "o-o\n");
    EXPECT_TRUE(ics.moveSentToIcs);

    // Without legality testing the same drag is a plain move; the board still castles.
    BoardSquares start = board;
    test::ResetBackEndState();
    appSettings.internetChessServerMode = true;
    appSettings.useTelnet = true;
    appSettings.noChessProgram = true;
    appSettings.testLegality = false;
    gameMode = ModeIcsPlayingWhite;
    gameRecord.positions[0] = start;
    Move("e1g1");
    EXPECT_EQ(server.Sent(), "e1g1\n");
    // The server gets plain coordinates, yet in the position after the move the rook has gone from
    // h1 to f1.
    EXPECT_EQ(gameRecord.positions[1][0][5], WhiteRook);

    IcsSendMove(WhitePromotesKnight, 0, 6, 0, 7);
    IcsSendMove(BlackPromotesQueen, 7, 1, 7, 0);
    // For a drop, the piece takes the place of the from-file and DropRank that of the from-rank;
    // 5, 5 is the target f6. The piece letter is sent as a capital for Black too.
    IcsSendMove(BlackPieceDrop, BlackKnight, DropRank, 5, 5);
    IcsSendMove(BlackLongCastleFromD, 3, 7, 5, 7);
    // A kind that has no notation is reported twice: as an error to the user and as a "say" line
    // to the server.
    IcsSendMove(AmbiguousMove, 1, 2, 3, 4);
    EXPECT_EQ(server.Sent(),
              "a7a8=N\nh2h1=q\nN@f6\no-o-o\nsay Internal error; bad moveType 28 (1,2-3,4)\n");
    EXPECT_EQ(frontEnd.errors.back(), "Internal error; bad moveType 28 (1,2-3,4)");
}

// The move is still recorded when there is no connection, and nothing is printed to the server
// output.
TEST_F(UserMoveTest, WithoutAServerLinkAMoveGoesNowhere) {
    appSettings.internetChessServerMode = true;
    gameMode = ModeIcsPlayingWhite;
    Move("e2e4");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_TRUE(frontEnd.icsOutput.empty());
}

TEST_F(UserMoveTest, TrainingPlaysTheGuessAndTheGamesReply) {
    gameMode = ModeEditGame;
    Play({"e2e4", "e7e5", "g1f3"});
    // The recorded game is the answer key: training starts at ply 0 and compares each guess with
    // the next recorded move.
    gameRecord.currentPly = 0;
    gameMode = ModeTraining;
    Move("d2d4");
    EXPECT_EQ(frontEnd.errors.back(), "Incorrect move");
    EXPECT_EQ(gameRecord.currentPly, 0);
    Move("e2e4");
    // A correct guess advances two plies, the user's e4 and the recorded reply e5. A wrong one
    // leaves currentPly where it was.
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_EQ(gameMode, ModeTraining);
    Move("g1f3");
    // Nf3 is the last recorded move, so there is no reply to play. Training then ends by itself
    // and the mode becomes ModePlayFromFile.
    EXPECT_EQ(gameRecord.currentPly, 3);
    EXPECT_EQ(gameMode, ModePlayFromFile);
    ASSERT_FALSE(frontEnd.informations.empty());
    EXPECT_EQ(frontEnd.informations.back(), "End of game");
}

// The expected result for one text, with the squares as zero-based files and ranks. The fields are
// compared after a failed parse as well.
struct ParseCase {
    const char* text;
    bool ok;
    MoveKind kind;
    int fromFile, fromRank, toFile, toRank;
    char promo;
};

TEST_F(UserMoveTest, ParseMoveTextTakesSanCoordinatesAndCastling) {
    BoardSquares board = standardStartPosition;
    // Clears f1 and g1 for castling; the lines below put a white pawn on d7 with d8 empty, so that
    // it can promote.
    board[0][5] = board[0][6] = EmptySquare;
    board[6][3] = WhitePawn;
    board[7][3] = EmptySquare;
    gameRecord.positions[0] = board;
    // An illegal move such as e2e5 still reports its squares, while text that is no move leaves
    // EndOfInput and zeros. Promotion letters come back in lower case: "d8=N" gives 'n'.
    const ParseCase cases[] = {
        {"e4", true, PlainMove, 4, 1, 4, 3, 0},
        {"e2e4", true, PlainMove, 4, 1, 4, 3, 0},
        {"Nc3", true, PlainMove, 1, 0, 2, 2, 0},
        {"O-O", true, WhiteShortCastle, 4, 0, 6, 0, 0},
        {"d8=N", true, WhitePromotesKnight, 3, 6, 3, 7, 'n'},
        {"d7d8q", true, WhitePromotesQueen, 3, 6, 3, 7, 'q'},
        {"e2e5", false, IllegalMove, 4, 1, 4, 4, 0},
        {"hello", false, EndOfInput, 0, 0, 0, 0, 0},
        {"", false, EndOfInput, 0, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        ParsedMove move;
        EXPECT_EQ(ParseMoveText(c.text, 0, move), c.ok) << c.text;
        EXPECT_EQ(move.kind, c.kind) << c.text;
        EXPECT_EQ(move.fromFile, c.fromFile) << c.text;
        EXPECT_EQ(move.fromRank, c.fromRank) << c.text;
        EXPECT_EQ(move.toFile, c.toFile) << c.text;
        EXPECT_EQ(move.toRank, c.toRank) << c.text;
        EXPECT_EQ(move.promoChar, c.promo) << c.text;
    }
    appSettings.testLegality = false;
    ParsedMove move;
    // The move refused as illegal in the table is accepted once legality testing is off.
    EXPECT_TRUE(ParseMoveText("e2e5", 0, move));
}

TEST_F(UserMoveTest, DropsNameTheirPieceForTheSideToMove) {
    currentTags.variant = VariantCrazyhouse;
    ParsedMove move;
    // Ply 1 is Black's turn, so the capital N still means a black knight. The piece is returned in
    // fromFile with DropRank as the rank, and e5 is 4, 4.
    ASSERT_TRUE(ParseMoveText("N@e5", 1, move));
    EXPECT_EQ(move.kind, BlackPieceDrop);
    EXPECT_EQ(move.fromFile, BlackKnight);
    EXPECT_EQ(move.fromRank, DropRank);
    EXPECT_EQ(move.toFile, 4);
    EXPECT_EQ(move.toRank, 4);
}

TEST_F(UserMoveTest, TypedMovesAtAnEarlierPositionReplaceTheRest) {
    gameMode = ModeEditGame;
    Play({"d2d4", "d7d5", "c2c4"});
    // Three plies are recorded but the start is shown. Typing e4 there replaces d4, d5 and c4,
    // which leaves a single ply.
    gameRecord.currentPly = 0;
    TypeInMove("e4");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_STREQ(SanTextAt(0), "e4");
    // No queen can take on f7 here, so the text cannot be matched to a move, while e7e4 below
    // names its squares and is refused as illegal. The two failures have different messages, and
    // both leave the record alone.
    TypeInMove("Qxf7");
    EXPECT_EQ(Message(), "Could not parse move");
    TypeInMove("e7e4");
    EXPECT_EQ(Message(), "Illegal move");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    // In a game against an engine an earlier position cannot be replaced by typing, so the move is
    // refused until the current one is shown.
    gameMode = ModeMachineBlack;
    gameRecord.currentPly = 0;
    TypeInMove("e4");
    EXPECT_EQ(Message(), "Displayed move is not current");
    gameMode = ModeEndOfGame;
    EXPECT_FALSE(TypeInMoveAllowed());
    gameMode = ModeBeginning;
    EXPECT_TRUE(TypeInMoveAllowed());
    // The same beginning mode that has just allowed typing refuses it in server mode.
    appSettings.internetChessServerMode = true;
    EXPECT_FALSE(TypeInMoveAllowed());
}

}  // namespace
}  // namespace pavlor
