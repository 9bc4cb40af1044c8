// Board lines: the mode each relation gives, new and continued games, the record's indices for
// next plies, repeats, take-backs and jumps, move-list start boards, clocks, tags and titles.
#include "ics/board12.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/navigation.h"
#include "frontend/services.h"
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

// One board line, built field by field; the optional last two fields can be left out.
struct Board {
    // Written as in the first field of a FEN; Rows() turns it into the server's eight rows.
    std::string placement = StartPlacement;
    char toMove = 'W';
    int game = 7;
    std::string white = "Alice", black = "Bob";
    // The user's part in the game. RelationCases lists what each value leads to.
    int relation = 0;
    int minutes = 3, increment = 0;
    int whiteStrength = 39, blackStrength = 39;
    // In seconds, while the program keeps milliseconds: 180 is read as 180000.
    int whiteSeconds = 180, blackSeconds = 180;
    // Together with toMove this gives the ply, (moveNumber - 1) * 2 and one more when Black is to
    // move. Move 10 is ply 18 for White and 19 for Black.
    int moveNumber = 1;
    std::string coordinate = "none", time = "(0:00)", san = "none";
    std::optional<int> flip = 0;
    std::optional<int> ticking = 1;

    std::string Rows() const { return test::BoardRows(placement) + ' '; }
    std::string Line() const {
        // With the eight rows counted as one field, the line up to the move text has 22 fields,
        // the flip flag is field 23 and the ticking flag is field 24.
        std::string line = Rows() + toMove + " -1 1 1 1 1 0 " + std::to_string(game) + " " + white +
                           " " + black + " " + std::to_string(relation) + " " +
                           std::to_string(minutes) + " " + std::to_string(increment) + " " +
                           std::to_string(whiteStrength) + " " + std::to_string(blackStrength) +
                           " " + std::to_string(whiteSeconds) + " " + std::to_string(blackSeconds) +
                           " " + std::to_string(moveNumber) + " " + coordinate + " " + time + " " +
                           san;
        if (flip) line += " " + std::to_string(*flip);
        // Fields are known by their position, so the ticking flag cannot be written when the flip
        // flag is left out.
        if (flip && ticking) line += " " + std::to_string(*ticking);
        return line;
    }
    // Gives the line that follows after one move: the side to move changes and the move number
    // rises after a move by Black. Names, clocks, relation and the rest are copied. The coordinate
    // field is a filler that does not fit the move, so tests that expect "e1g1" also show that the
    // move is worked out from the move text.
    Board After(const std::string& nextPlacement, const std::string& nextSan) const {
        Board next = *this;
        next.placement = nextPlacement;
        next.san = nextSan;
        next.coordinate = "x/a1-a1";
        next.toMove = toMove == 'W' ? 'B' : 'W';
        if (toMove == 'B') ++next.moveNumber;
        return next;
    }
};

// The first plies of a short game, each with the move that led to it.
struct Ply {
    const char* placement;
    const char* san;
};
// The index is the ply of the board, and the move beside it led there from the ply before. The
// record keeps that move one index lower: "e4" stands at index 1 here and is read back with
// San(0).
const Ply Scholar[] = {
    {StartPlacement, "none"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", "e4"},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR", "e5"},
    {"rnbqkbnr/pppp1ppp/8/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR", "Bc4"},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR", "Nc6"},
    {"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR", "Qh5"},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR", "Nf6"},
    {"r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR", "Qxf7#"},
};

// The board of ply n of that game.
Board ScholarBoard(int n, Board base = {}) {
    // The base supplies what the game table does not, such as relation, game number and clocks.
    // Ply 3, for example, gets Black to move and move number 3 / 2 + 1 = 2.
    Board b = base;
    b.placement = Scholar[n].placement;
    b.san = Scholar[n].san;
    b.coordinate = n == 0 ? "none" : "x/a1-a1";
    b.toMove = n % 2 == 0 ? 'W' : 'B';
    b.moveNumber = n / 2 + 1;
    return b;
}

class BoardLineTest : public test::IcsClientTest {
  protected:
    BoardLineTest() { appSettings.internetChessServerHost = "chess.example.org"; }
    void Read(const Board& b) { ReadBoardLine(b.Line().c_str()); }
    // Both ends are included. Starting from 0 makes the first line open a new game and the later
    // ones extend it ply by ply.
    void ReadScholar(int from, int to, Board base = {}) {
        for (int n = from; n <= to; ++n) Read(ScholarBoard(n, base));
    }
    // Looks through the timers requested so far, so a test interested in one particular line has
    // to clear that list before reading it.
    bool ClockStarted() const { return frontEnd.LastTimer(ClockTimerId) != nullptr; }

    test::FakeTime clock;
};

// --- The mode of a new game ---------------------------------------------------------------

struct RelationCase {
    const char* name;
    int relation;
    char toMove;
    int game;
    GameMode mode;
};

class RelationTest : public BoardLineTest, public ::testing::WithParamInterface<RelationCase> {};

TEST_P(RelationTest, GivesTheMode) {
    const RelationCase& c = GetParam();
    // Ply 2 has White to move and ply 1 has Black, so the side to move agrees with the board and
    // the move number.
    Board b = ScholarBoard(c.toMove == 'W' ? 2 : 1);
    b.relation = c.relation;
    b.game = c.game;
    Read(b);
    EXPECT_EQ(gameMode, c.mode);
    // The number is stored even when it is -1, the value that means no game.
    EXPECT_EQ(ics.icsGameNumber, c.game);
}

// Relation 1 means that the user is to move, so the user has the colour of the side to move; -1
// means that the opponent is, so the user has the other one. Examining and observing do not depend
// on the side to move. A game number of -1 gives the idle mode even with relation 1.
const RelationCase RelationCases[] = {
    {"ExaminingWhiteToMove", 2, 'W', 7, ModeIcsExamining},
    {"ExaminingBlackToMove", 2, 'B', 7, ModeIcsExamining},
    {"OwnMoveWhite", 1, 'W', 7, ModeIcsPlayingWhite},
    {"OwnMoveBlack", 1, 'B', 7, ModeIcsPlayingBlack},
    {"OpponentsMoveWhiteToMove", -1, 'W', 7, ModeIcsPlayingBlack},
    {"OpponentsMoveBlackToMoveUserIsWhite", -1, 'B', 7, ModeIcsPlayingWhite},
    {"Observing", 0, 'W', 7, ModeIcsObserving},
    {"ObservingExamined", -2, 'B', 7, ModeIcsObserving},
    {"IsolatedPosition", -3, 'W', 7, ModeIcsIdle},
    {"UnknownRelation", 5, 'W', 7, ModeIcsIdle},
    {"NoGameNumber", 0, 'W', -1, ModeIcsIdle},
    {"NoGameNumberPlaying", 1, 'W', -1, ModeIcsIdle},
};

INSTANTIATE_TEST_SUITE_P(Relations, RelationTest, ::testing::ValuesIn(RelationCases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Lines that are not boards ------------------------------------------------------------

struct BadLineCase {
    const char* name;
    std::string line;
};

class BadLineTest : public BoardLineTest, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLineTest, IsRefusedAndLeavesTheRecord) {
    // Gives the record something to lose: after a refused line, its end, the view, the mode and
    // the last board must be as before.
    ReadScholar(0, 2);
    // A named copy, because the text is needed again for the message, which quotes the whole line.
    const std::string line = GetParam().line;
    ReadBoardLine(line.c_str());
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Failed to parse board string:\n\"" + line + "\"");
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_EQ(gameMode, ModeIcsObserving);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[2], FromPlacement(Scholar[2].placement)));
}

// Cuts at the last blank. Applied to a line without the two optional fields it removes the move
// text and leaves 21 fields, one too few.
std::string WithoutLastField(const Board& b) {
    std::string line = b.Line();
    return line.substr(0, line.rfind(' '));
}

// Starts from ply 3, which would extend the record of plies 0 to 2 that the test has read. If the
// fault in a line went unnoticed, the end of the record would therefore move. The lambdas passed
// in capture nothing, as a plain function pointer requires.
Board Shaped(void (*change)(Board&)) {
    Board b = ScholarBoard(3);
    change(b);
    return b;
}

// The faults are of different kinds: too few fields, a row of seven squares, a letter where the
// relation number belongs, and a move number that gives an impossible ply.
const BadLineCase BadLineCases[] = {
    {"TwentyOneFields", WithoutLastField(Shaped([](Board& b) { b.flip.reset(); }))},
    {"NamesMissing",
     "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 "
     "1 1 1 1 0 7"},
    {"BoardFieldShort", "rnbqkbnr pppppppp ----"},
    {"Empty", ""},
    {"RowMissingASquare",
     Shaped([](Board& b) { b.placement = "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"; }).Line()},
    {"NumberWhereANameBelongs",
     "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 1 0 7 "
     "Alice Bob x 3 0 39 39 180 180 2 none (0:00) none"},
    {"MoveNumberZero", Shaped([](Board& b) {
                           // Move 0 with White to move works out as ply (0 - 1) * 2 = -2, before
                           // the start of the record.
                           b.moveNumber = 0;
                           b.toMove = 'W';
                       }).Line()},
};

INSTANTIATE_TEST_SUITE_P(Lines, BadLineTest, ::testing::ValuesIn(BadLineCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BoardLineTest, TwentyTwoFieldsAreABoard) {
    Board b = ScholarBoard(1);
    // Leaves out the ticking flag as well, since Line() writes it only after the flip flag.
    b.flip.reset();
    Read(b);
    EXPECT_TRUE(frontEnd.errors.empty());
    EXPECT_EQ(gameMode, ModeIcsObserving);
    EXPECT_EQ(gameRecord.forwardMost, 1);
}

TEST_F(BoardLineTest, PlyBeyondTheRecordEndsTheProgram) {
    Board b = ScholarBoard(1);
    // (501 - 1) * 2 + 1 = 1001, which lies past the last index of the record.
    b.moveNumber = 501;       // Black to move: ply 1001
    icsConnection = nullptr;  // the ending closes the link, which this test does not own
    EXPECT_THROW(Read(b), test::ProgramEnded);
    ASSERT_EQ(frontEnd.fatals.size(), 1u);
    EXPECT_NE(frontEnd.fatals[0].find("Game too long; increase MAX_MOVES and recompile"),
              std::string::npos);
}

TEST_F(BoardLineTest, LastPlyOfTheRecordIsKept) {
    Board b = ScholarBoard(1);
    // (500 - 1) * 2 + 1 = 999, the highest ply that a line with Black to move can reach before the
    // record is full.
    b.moveNumber = 500;  // Black to move: ply 999
    Read(b);
    EXPECT_TRUE(frontEnd.fatals.empty());
    EXPECT_EQ(gameRecord.forwardMost, 999);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[999], FromPlacement(Scholar[1].placement)));
}

TEST_F(BoardLineTest, BoardFieldRowsGoFromRankEightToRankOne) {
    Board b;
    b.placement = "7k/8/8/8/8/8/8/K6R";
    Read(b);
    const BoardSquares& board = gameRecord.positions[0];
    // The first index is the rank and the second the file, both from 0, so [7][7] is h8 and [0][0]
    // is a1. The first row of the line therefore goes to index 7.
    EXPECT_EQ(board[7][7], BlackKing);
    EXPECT_EQ(board[0][0], WhiteKing);
    EXPECT_EQ(board[0][7], WhiteRook);
    EXPECT_EQ(board[7][0], EmptySquare);
    // A board at ply 0 that is not the usual start counts as set up.
    EXPECT_TRUE(controller.fromSetupPosition);
}

TEST_F(BoardLineTest, OverlongWordsAreCut) {
    Board b = ScholarBoard(1);
    // Far longer than any name the record keeps. The line must still be read to its end, which
    // Bob's name in the next field shows.
    b.white = std::string(5000, 'w');
    b.time = "(" + std::string(3000, '9') + ")";
    b.san = std::string(3000, 'x');
    Read(b);
    EXPECT_TRUE(frontEnd.errors.empty());
    EXPECT_EQ(currentTags.white.value_or("").size(), NameLimit);
    EXPECT_EQ(currentTags.black.value_or(""), "Bob");
    // Strictly less, so that a terminating zero has room in a buffer of SanTextSize.
    EXPECT_LT(San(0).size(), static_cast<size_t>(SanTextSize));
}

// --- The record's indices ----------------------------------------------------------------

TEST_F(BoardLineTest, NextPliesStoreTheirMovesWithCheckAndMate) {
    ReadScholar(0, 7);
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_EQ(gameRecord.forwardMost, 7);
    EXPECT_EQ(gameRecord.currentPly, 7);
    // The time used, as the line gives it, is added to the move text. The coordinate form ends
    // with a newline, ready to be sent to an engine as a line.
    EXPECT_EQ(San(0), "e4 (0:00)");
    EXPECT_EQ(Coordinate(0), "e2e4\n");
    EXPECT_EQ(San(3), "Nc6 (0:00)");
    EXPECT_EQ(Coordinate(3), "b8c6\n");
    EXPECT_EQ(San(6), "Qxf7# (0:00)");
    EXPECT_EQ(Coordinate(6), "h5f7\n");
    for (int n = 0; n <= 7; ++n)
        EXPECT_TRUE(BoardsEqual(gameRecord.positions[static_cast<size_t>(n)],
                                FromPlacement(Scholar[n].placement)))
            << "ply " << n;
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(BoardLineTest, NewPositionIsDrawnAndItsMoveShown) {
    appSettings.ringBellAfterMoves = true;
    appSettings.soundMove = "move.wav";
    ReadScholar(0, 0);
    // Drops whatever the opening board of the game may have played, so that the sound checked
    // below belongs to the move.
    frontEnd.sounds.clear();
    Read(ScholarBoard(1));
    EXPECT_TRUE(BoardsEqual(frontEnd.lastBoard, FromPlacement(Scholar[1].placement)));
    EXPECT_TRUE(frontEnd.SawMessage("e4")) << frontEnd.LastMessage();
    EXPECT_EQ(frontEnd.sounds, std::vector<std::string>{"move.wav"});
    // The echo of a move the program sent itself rings no bell.
    frontEnd.sounds.clear();
    // Stands for a move the user has just made here; its sound would otherwise be heard again when
    // the server repeats the move.
    ics.moveSentToIcs = true;
    Read(ScholarBoard(2));
    EXPECT_TRUE(frontEnd.sounds.empty());
}

struct MoveTextCase {
    const char* name;
    const char* before;
    char toMove;
    const char* after;
    const char* san;
    const char* sanText;
    const char* moveText;
};

class MoveTextTest : public BoardLineTest, public ::testing::WithParamInterface<MoveTextCase> {};

TEST_P(MoveTextTest, MoveIsStoredForTheRecordAndTheEngine) {
    const MoveTextCase& c = GetParam();
    Board first;
    first.placement = c.before;
    first.toMove = c.toMove;
    // Starts in mid-game, away from ply 0, so that the sparse boards are not taken for the
    // beginning of a game.
    first.moveNumber = 10;
    Read(first);
    Board second = first.After(c.after, c.san);
    Read(second);
    // The move is stored at the ply of the board it was made on, and the board after it at ply +
    // 1.
    int ply = first.toMove == 'W' ? 18 : 19;
    EXPECT_EQ(gameRecord.forwardMost, ply + 1);
    EXPECT_EQ(San(ply), c.sanText);
    EXPECT_EQ(Coordinate(ply), c.moveText);
    EXPECT_TRUE(frontEnd.errors.empty());
}

// Castling is stored as the king's own move of two squares, and a promotion ends with the new
// piece in lower case. In PromotionGivesCheck the server's text has no plus sign; it is added
// after looking at the position, where the queen on e8 attacks the king on a8 along the rank.
const MoveTextCase MoveTextCases[] = {
    {"WhiteCastlesShort", "r3k2r/8/8/8/8/8/8/R3K2R", 'W', "r3k2r/8/8/8/8/8/8/R4RK1", "O-O",
     "O-O (0:00)", "e1g1\n"},
    {"BlackCastlesLong", "r3k2r/8/8/8/8/8/8/R3K2R", 'B', "2kr3r/8/8/8/8/8/8/R3K2R", "O-O-O",
     "O-O-O (0:00)", "e8c8\n"},
    {"PawnPromotes", "8/4P3/8/8/8/8/k7/4K3", 'W', "4Q3/8/8/8/8/8/k7/4K3", "e8=Q", "e8=Q (0:00)",
     "e7e8q\n"},
    {"PromotionGivesCheck", "k7/4P3/8/8/8/8/8/4K3", 'W', "k3Q3/8/8/8/8/8/8/4K3", "e8=Q",
     "e8=Q+ (0:00)", "e7e8q\n"},
    {"EnPassant", "4k3/8/8/3pP3/8/8/8/4K3", 'W', "4k3/8/3P4/8/8/8/8/4K3", "exd6", "exd6 (0:00)",
     "e5d6\n"},
};

INSTANTIATE_TEST_SUITE_P(Moves, MoveTextTest, ::testing::ValuesIn(MoveTextCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BoardLineTest, DropInAGameWithPiecesInHand) {
    // The announcement has to carry the same number as the board line, and has to be there before
    // it, because the variant is taken from its description when the game starts.
    ics.announcedGameNumber = 7;
    ics.announcedGameDescription = "rated crazyhouse match.";
    Board first;
    first.placement = "4k3/8/8/8/8/8/8/4K3";
    first.moveNumber = 10;
    Read(first);
    ASSERT_EQ(currentTags.variant, VariantCrazyhouse);
    // Counted after the first board, so that just the titles set by the drop itself would show.
    size_t titles = frontEnd.titles.size();
    Read(first.After("4k3/8/8/8/4N3/8/8/4K3", "N@e4"));
    EXPECT_EQ(gameRecord.forwardMost, 19);
    // A drop has no square to start from and is stored in the server's own form.
    EXPECT_EQ(Coordinate(18), "N@e4\n");
    EXPECT_EQ(San(18), "N@e4 (0:00)");
    EXPECT_EQ(frontEnd.titles.size(), titles) << "the holdings line sets the title";
}

TEST_F(BoardLineTest, CheckIsMarked) {
    ReadScholar(0, 4);
    // Leaves the table's game at ply 4 and takes another fifth ply. The move gets one plus sign,
    // not a second one beside the server's, and the time of its own line.
    Board check =
        ScholarBoard(4).After("r1bqkbnr/pppp1Bpp/2n5/4p3/4P3/8/PPPP1PPP/RNBQK1NR", "Bxf7+");
    check.time = "(0:03)";
    Read(check);
    EXPECT_EQ(San(4), "Bxf7+ (0:03)");
}

TEST_F(BoardLineTest, SameBoardAgainOnlyMovesTheClocks) {
    ReadScholar(0, 3);
    Board again = ScholarBoard(3);
    again.whiteSeconds = 170;
    again.blackSeconds = 175;
    Read(again);
    // A repeated ply adds no move and keeps the text of the last one. The new times replace the
    // old ones, both in the running clocks and in those stored for ply 3.
    EXPECT_EQ(gameRecord.forwardMost, 3);
    EXPECT_EQ(gameRecord.currentPly, 3);
    EXPECT_EQ(San(2), "Bc4 (0:00)");
    EXPECT_EQ(whiteTimeLeft, 170000);
    EXPECT_EQ(blackTimeLeft, 175000);
    EXPECT_EQ(gameRecord.whiteClockAt[3], 170000);
    EXPECT_TRUE(server.Sent().empty());
}

TEST_F(BoardLineTest, TakeBackMovesTheEndOfTheRecordBack) {
    ReadScholar(0, 4);
    // A lower ply of the same game shortens the record, but its start stays at 0 because the
    // earlier boards are still known.
    Read(ScholarBoard(2));
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_EQ(gameRecord.backwardMost, 0);
    // Going on from there works like any next ply and stores the move again.
    Read(ScholarBoard(3));
    EXPECT_EQ(gameRecord.forwardMost, 3);
    EXPECT_EQ(San(2), "Bc4 (0:00)");
}

TEST_F(BoardLineTest, JumpRestartsTheRecordAtThePly) {
    ReadScholar(0, 1);
    Board far = ScholarBoard(4);
    far.moveNumber = 10;  // ply 18
    Read(far);
    // The boards between ply 1 and ply 18 are unknown, so the record is emptied and both its ends
    // are set to 18.
    EXPECT_EQ(gameRecord.backwardMost, 18);
    EXPECT_EQ(gameRecord.forwardMost, 18);
    EXPECT_EQ(gameRecord.currentPly, 18);
    // The move text can be kept, but without the board before the move there is nothing to work
    // out the coordinates from, so they stay empty.
    EXPECT_EQ(San(17), "Nc6 (0:00)");
    EXPECT_EQ(Coordinate(17), "");
    EXPECT_EQ(server.Sent(), "") << "an observed game asks for no list on a jump";
}

TEST_F(BoardLineTest, JumpWhileExaminingAsksForTheList) {
    Board base;
    base.relation = 2;
    ReadScholar(0, 1, base);
    // Reading the first board of an examined game already asks for the list. That request and the
    // state it leaves are cleared, so that the jump alone accounts for the one checked below.
    server.Clear();
    ics.moveListState = 0;
    Board far = ScholarBoard(4, base);
    far.moveNumber = 10;
    Read(far);
    EXPECT_EQ(gameRecord.forwardMost, 18);
    EXPECT_EQ(server.Sent(), "$moves 7\n");
    EXPECT_EQ(ics.moveListState, 1);
}

TEST_F(BoardLineTest, ExaminingFromTheStartAsksForTheList) {
    Board base;
    base.relation = 2;
    Read(ScholarBoard(0, base));
    // An examined game may hold moves beyond the board shown, so the list is requested even at ply
    // 0.
    EXPECT_EQ(server.Sent(), "$moves 7\n");
    EXPECT_EQ(ics.moveListState, 1);
}

TEST_F(BoardLineTest, NoMoveAfterTheStartMarksASetUpPosition) {
    Board base;
    base.relation = 2;
    Read(ScholarBoard(0, base));
    Board next = ScholarBoard(1, base);
    // Ply 1 would normally follow from ply 0 by a move. With no move given the two boards are
    // unconnected, so the record starts over at ply 1.
    next.san = "none";
    Read(next);
    EXPECT_EQ(gameRecord.backwardMost, 1);
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_TRUE(controller.fromSetupPosition);
    EXPECT_EQ(San(0), "");
    EXPECT_EQ(Coordinate(0), "");
}

TEST_F(BoardLineTest, UnreadableMoveKeepsTheServersText) {
    ReadScholar(0, 1);
    Board odd = ScholarBoard(2);
    odd.san = "Zz9";
    Read(odd);
    // The board is trusted even if its move cannot be read: the record grows and keeps the text
    // for display, but has no coordinates to hand on.
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(San(1), "Zz9 (0:00)");
    EXPECT_EQ(Coordinate(1), "");
}

TEST_F(BoardLineTest, ExaminedGameBecomesUnfinishedAgain) {
    Board base;
    base.relation = 2;
    ReadScholar(0, 1, base);
    // Stands for a game that had ended before the examiner played on. A further move makes the old
    // result and its details untrue, so both are removed.
    currentTags.result = ResultWhiteWins;
    currentTags.resultDetails = "Black resigns";
    Read(ScholarBoard(2, base));
    EXPECT_EQ(currentTags.result, ResultUnfinished);
    EXPECT_FALSE(currentTags.resultDetails.has_value());
}

// --- Pause while examining ---------------------------------------------------------------

TEST_F(BoardLineTest, PausedExaminationIgnoresBoardsUpToItsEnd) {
    Board base;
    base.relation = 2;
    ReadScholar(0, 4, base);
    controller.pauseActive = true;
    // Marks where the record ended when the pause began, while the view has gone back to ply 2.
    navigation.pausedExamEnd = 4;
    gameRecord.currentPly = 2;
    // Ply 3 is not past the end at 4, so the board is dropped and noted as something to catch up
    // on.
    Board back = ScholarBoard(3, base);
    Read(back);
    EXPECT_TRUE(ics.examCatchUpPending);
    EXPECT_EQ(gameRecord.forwardMost, 4);
    EXPECT_EQ(gameRecord.currentPly, 2);
    // Once catching up, every board is passed over.
    Read(ScholarBoard(5, base));
    EXPECT_EQ(gameRecord.forwardMost, 4);
    EXPECT_FALSE(BoardsEqual(gameRecord.positions[5], FromPlacement(Scholar[5].placement)));
}

TEST_F(BoardLineTest, PausedExaminationTakesBoardsPastItsEndWithoutMovingTheView) {
    Board base;
    base.relation = 2;
    ReadScholar(0, 4, base);
    controller.pauseActive = true;
    navigation.pausedExamEnd = 4;
    gameRecord.currentPly = 2;
    int redraws = frontEnd.redraws;
    // Ply 5 lies past the end at 4 and follows it directly, so it can be added without a gap. The
    // user's view stays at ply 2 and nothing is redrawn.
    Read(ScholarBoard(5, base));
    EXPECT_FALSE(ics.examCatchUpPending);
    EXPECT_EQ(gameRecord.forwardMost, 5);
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_EQ(frontEnd.redraws, redraws);
}

// --- Boards inside a move list ------------------------------------------------------------

TEST_F(BoardLineTest, ListStartWithBlackToMoveBeginsAtPlyOne) {
    Read(ScholarBoard(0));
    // States 2 and 3 are used here for a list whose start board is still expected.
    ics.moveListState = 2;
    Board start = ScholarBoard(1);
    start.moveNumber = 1;
    start.game = 99;  // the list's own game is taken, whatever the line says
    start.relation = -3;
    Read(start);
    // The relation of -3 would make the game idle if this board were read as an ordinary one.
    EXPECT_EQ(gameMode, ModeIcsObserving);
    EXPECT_EQ(ics.icsGameNumber, 7);
    EXPECT_TRUE(controller.blackMovesFirst);
    EXPECT_TRUE(controller.fromSetupPosition);
    // Ply 0 does not exist when Black moves first, so neither end of the record nor the view may
    // lie before ply 1.
    EXPECT_GE(gameRecord.forwardMost, 1);
    EXPECT_GE(gameRecord.backwardMost, 1);
    EXPECT_GE(gameRecord.currentPly, 1);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[1], FromPlacement(Scholar[1].placement)));
    EXPECT_EQ(ics.moveListState, 2);
}

TEST_F(BoardLineTest, ListStartWithWhiteToMoveIsPlyZero) {
    ReadScholar(0, 3);
    ics.moveListState = 3;
    Board start;
    start.placement = "4k3/8/8/8/8/8/8/4K3";
    // Read as an ordinary board this would be ply 58. As the start of a list with White to move it
    // goes to index 0, whatever its move number.
    start.moveNumber = 30;
    Read(start);
    EXPECT_TRUE(BoardsEqual(gameRecord.positions[0], FromPlacement("4k3/8/8/8/8/8/8/4K3")));
    EXPECT_TRUE(controller.fromSetupPosition);
    EXPECT_FALSE(controller.blackMovesFirst);
    EXPECT_EQ(gameRecord.forwardMost, 3) << "the list supplies the moves";
}

TEST_F(BoardLineTest, BoardInsideAListBodyIsAnError) {
    ReadScholar(0, 2);
    ics.moveListState = 4;
    Read(ScholarBoard(3));
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Error gathering move list: extra board");
    // The list is given up along with the board, so that the next lines are read normally again.
    EXPECT_EQ(ics.moveListState, 0);
    EXPECT_EQ(gameRecord.forwardMost, 2);
}

TEST_F(BoardLineTest, BoardOfAnIgnoredListIsPassedOver) {
    ReadScholar(0, 2);
    ics.moveListState = 5;
    Read(ScholarBoard(3));
    // State 5 passes the board over without an error and stays as it is, since the rest of the
    // list is still to come.
    EXPECT_TRUE(frontEnd.errors.empty());
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(ics.moveListState, 5);
}

// --- A new game's tags, title and requests ------------------------------------------------

TEST_F(BoardLineTest, NewGameInMidGameAsksForItsMoves) {
    Board b = ScholarBoard(2);
    b.moveNumber = 20;  // White to move: ply 38
    b.game = 12;
    Read(b);
    // Only the current board is known, (20 - 1) * 2 = 38, so the record starts and ends there
    // until the requested moves arrive.
    EXPECT_EQ(gameRecord.backwardMost, 38);
    EXPECT_EQ(gameRecord.forwardMost, 38);
    EXPECT_EQ(gameRecord.currentPly, 38);
    EXPECT_EQ(server.Sent(), "$moves 12\n");
    EXPECT_EQ(ics.moveListState, 1);
}

TEST_F(BoardLineTest, NewGameInMidGameWithoutListRequestsSendsNothing) {
    appSettings.getMoveList = false;
    Board b = ScholarBoard(2);
    b.moveNumber = 20;
    Read(b);
    EXPECT_EQ(server.Sent(), "");
    EXPECT_EQ(ics.moveListState, 0);
}

TEST_F(BoardLineTest, NewGameTakesTagsFromTheAnnouncement) {
    ics.announcedGameNumber = 7;
    ics.announcedGameDescription = "rated blitz match.";
    Board b = ScholarBoard(0);
    b.minutes = 5;
    b.increment = 12;
    b.whiteStrength = 38;
    Read(b);
    // The event is "ICS" and the description without its full stop. Minutes and seconds become
    // milliseconds: 5 gives 300000 and an increment of 12 gives 12000.
    EXPECT_EQ(currentTags.event.value_or(""), "ICS rated blitz match");
    EXPECT_EQ(currentTags.site.value_or(""), "chess.example.org");
    EXPECT_EQ(currentTags.round.value_or(""), "-");
    EXPECT_EQ(currentTags.white.value_or(""), "Alice");
    EXPECT_EQ(currentTags.black.value_or(""), "Bob");
    EXPECT_EQ(baseTimeMs, 300000);
    EXPECT_EQ(incrementMs, 12000);
    ASSERT_FALSE(frontEnd.titles.empty());
    // The numbers after the names are the material strengths from the line, changed to 38 for
    // White so that the two cannot be mixed up unnoticed.
    EXPECT_NE(frontEnd.titles.back().find("Alice (38) vs. Bob (39) {5 12}"), std::string::npos)
        << frontEnd.titles.back();
}

TEST_F(BoardLineTest, UnannouncedGameIsAnIcsGame) {
    // Announces game 3 while the board belongs to game 7, so the description must not be used.
    ics.announcedGameNumber = 3;
    ics.announcedGameDescription = "rated blitz match.";
    Read(ScholarBoard(0));
    EXPECT_EQ(currentTags.event.value_or(""), "ICS game");
}

TEST_F(BoardLineTest, SameGameTakesNewNamesWithoutANewRecord) {
    ReadScholar(0, 2);
    Board renamed = ScholarBoard(3);
    renamed.white = "Carol";
    Read(renamed);
    EXPECT_EQ(currentTags.white.value_or(""), "Carol");
    // A start still at 0 shows that the record was continued; a new game at ply 3 would begin
    // there.
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_EQ(gameRecord.forwardMost, 3);
}

TEST_F(BoardLineTest, OtherGameNumberStartsANewRecord) {
    ReadScholar(0, 4);
    Board other = ScholarBoard(1);
    other.game = 8;
    Read(other);
    EXPECT_EQ(ics.icsGameNumber, 8);
    // In the same game a return to ply 1 would be a take-back and leave the start at 0. A start of
    // 1 shows that the number 8 opened a new record.
    EXPECT_EQ(gameRecord.backwardMost, 1);
    EXPECT_EQ(gameRecord.forwardMost, 1);
}

TEST_F(BoardLineTest, QuietPlayTurnsShoutsOffForOwnGames) {
    appSettings.quietPlay = true;
    Board b = ScholarBoard(0);
    // Makes it the user's own game, which the request depends on.
    b.relation = 1;
    Read(b);
    EXPECT_EQ(server.Sent(), "$set shout 0\n");
}

struct RatingCase {
    const char* name;
    const char* pendingWhite;
    const char* pendingBlack;
    int whiteRating, blackRating;
};

class RatingTest : public BoardLineTest, public ::testing::WithParamInterface<RatingCase> {};

// Ratings are announced before the board and are held until its names are known. Both names have
// to fit, in either order: with Carol and Bob announced for a game of Alice and Bob, even Bob gets
// none. The pending names are cleared in each case, so they cannot reach a later game.
TEST_P(RatingTest, RememberedRatingsFollowTheNames) {
    const RatingCase& c = GetParam();
    // Set to the value for unknown, so that a rating which is not taken over shows as -1.
    currentTags.whiteRating = currentTags.blackRating = -1;
    ics.pendingWhite = c.pendingWhite;
    ics.pendingBlack = c.pendingBlack;
    ics.pendingWhiteRating = 1500;
    ics.pendingBlackRating = 1400;
    Read(ScholarBoard(0));
    EXPECT_EQ(currentTags.whiteRating, c.whiteRating);
    EXPECT_EQ(currentTags.blackRating, c.blackRating);
    EXPECT_TRUE(ics.pendingWhite.empty());
    EXPECT_TRUE(ics.pendingBlack.empty());
}

const RatingCase RatingCases[] = {
    {"SameOrder", "Alice", "Bob", 1500, 1400},
    {"Crossed", "Bob", "Alice", 1400, 1500},
    {"OtherPlayers", "Carol", "Bob", -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Announced, RatingTest, ::testing::ValuesIn(RatingCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct FlipCase {
    const char* name;
    bool autoFlip;
    bool flipOption;
    int relation;
    int field23;
    bool flipped;
};

class FlipTest : public BoardLineTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlipTest, OrientationOfANewGame) {
    const FlipCase& c = GetParam();
    appSettings.autoFlipView = c.autoFlip;
    appSettings.flipView = c.flipOption;
    Board b = ScholarBoard(0);
    b.relation = c.relation;
    b.flip = c.field23;
    Read(b);
    EXPECT_EQ(FlipView(), c.flipped);
}

// With automatic flipping on, either playing Black or the server's flag turns the board. With it
// off the user's option alone decides, against both the colour and the server.
const FlipCase FlipCases[] = {
    {"PlayingWhite", true, false, 1, 0, false},
    {"PlayingBlack", true, false, -1, 0, true},
    {"ServerAsksForBlacksSide", true, false, 0, 1, true},
    {"OptionWithoutAutoFlip", false, true, 1, 0, true},
    {"NoAutoFlipIgnoresTheServer", false, false, -1, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Orientation, FlipTest, ::testing::ValuesIn(FlipCases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Clocks ------------------------------------------------------------------------------

struct ClockCase {
    const char* name;
    int relation;
    int minutes;
    std::optional<int> firstTicking;
    std::optional<int> secondTicking;  // the second board of the same game
    bool runs;
    bool paused;
};

class ClockTest : public BoardLineTest, public ::testing::WithParamInterface<ClockCase> {};

// Reads two boards of one game and judges the clock after the second. An absent ticking field
// keeps what the first board said, so the first value matters as well.
TEST_P(ClockTest, ClockOfTheMover) {
    const ClockCase& c = GetParam();
    Board base;
    base.relation = c.relation;
    base.minutes = c.minutes;
    base.ticking = c.firstTicking;
    Read(ScholarBoard(0, base));
    // Forgets a clock started by the first board, so that ClockStarted() speaks for the second one
    // alone.
    frontEnd.timers.clear();
    base.ticking = c.secondTicking;
    if (c.relation == 1) base.relation = -1;  // the opponent is to move now
    Read(ScholarBoard(1, base));
    EXPECT_EQ(ClockStarted(), c.runs);
    EXPECT_EQ(ics.clockPausedByIcs, c.paused);
    EXPECT_EQ(whiteTimeLeft, 180000);
}

// Paused is set when the server stops the clock of a timed game. An untimed game, with no minutes
// and no increment, and an examined one have no running clock either, but do not count as paused.
const ClockCase ClockCases[] = {
    {"ObservedAndTicking", 0, 3, 1, 1, true, false},
    {"StoppedByTheServer", 0, 3, 1, 0, false, true},
    {"AbsentFieldKeepsRunning", 0, 3, 1, std::nullopt, true, false},
    {"AbsentFieldKeepsStopped", 0, 3, 0, std::nullopt, false, true},
    {"StartedAgain", 0, 3, 0, 1, true, false},
    {"UntimedGame", 0, 0, 1, 1, false, false},
    {"Examined", 2, 3, 1, 1, false, false},
    {"ObservedExamination", -2, 3, 1, 1, false, false},
    {"Playing", 1, 3, 1, 1, true, false},
};

INSTANTIATE_TEST_SUITE_P(Clocks, ClockTest, ::testing::ValuesIn(ClockCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pavlor
