// Whole sessions with the server double over a real socket: games observed, played with premoves
// and a refused move, examined with pause, ended by the server, bughouse holdings.
#include <gtest/gtest.h>

#include <string>

#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "ics/connection.h"
#include "ics/ics_link_fixture.h"
#include "ics/ics_state.h"
#include "ics/output_parser.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// The script lines that send text: one "send" a line.
std::string SendLines(const std::string& text) {
    // Each line of text must end in a newline, because the loop cuts at one and continues just
    // past it; MoveList does end so. A blank line in the text becomes a "send " step with nothing
    // after it.
    std::string script;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        script += "send " + text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return script;
}

// ranks[0] is the eighth rank and ranks[7] the first, so the white e-pawn on e4 is in ranks[4] and
// the knight on f3 in ranks[5]. Move number 2 with Black to move stands for three half-moves. What
// is not set here keeps the default of BoardLine, including the game number that the test expects
// to be 7.
BoardLine AfterE4E5Nf3() {
    BoardLine b;
    b.ranks[2] = "--------";
    b.ranks[1] = "pppp-ppp";
    b.ranks[3] = "----p---";
    b.ranks[4] = "----P---";
    b.ranks[5] = "-----N--";
    b.ranks[6] = "PPPP-PPP";
    b.ranks[7] = "RNBQKB-R";
    b.toMove = 'B';
    b.moveNumber = 2;
    b.verbose = "N/g1-f3";
    b.pretty = "Nf3";
    return b;
}

// The server's answer to "$moves 7". It ends after White's second move, the same three half-moves
// that lead to the board of AfterE4E5Nf3, so list and board agree when the client joins them. The
// ratings in its header are the ones the test looks for in the tags.
const char* const MoveList =
    "Movelist for game 7:\n"
    "\n"
    "alice (1500) vs. bob (1600) --- Sun Dec 20, 12:00 UTC 2026\n"
    "Unrated blitz match, initial time: 5 minutes, increment: 0 seconds.\n"
    "\n"
    "Move  alice                   bob\n"
    "----  ---------------------   ---------------------\n"
    "  1.  e4      (0:00.000)      e5      (0:00.000)\n"
    "  2.  Nf3     (0:00.000)\n"
    "      {Still in progress} *\n";

// The move's algebraic text without the time that follows it.
std::string San(int ply) {
    // A text without a space is returned whole, since find then gives npos and substr takes
    // everything up to the end.
    std::string text = gameRecord.sanText[static_cast<size_t>(ply)].data();
    return text.substr(0, text.find(' '));
}

class SessionTest : public IcsTest {
  protected:
    SessionTest() { appSettings.colorizeMessages = false; }
};

// The first board arrives with three half-moves already played, so the client has to ask for the
// moves before it. The script holds back the list until "$moves 7" has come, and then sends one
// more board, which has to be added behind the moves of the list.
TEST_F(SessionTest, GameObservedFromTheMiddleAsksForItsMovesAndKeepsThemInStep) {
    BoardLine board = AfterE4E5Nf3();
    BoardLine next = board;
    next.ranks[0] = "r-bqkbnr";
    next.ranks[2] = "--n-----";
    next.toMove = 'W';
    next.moveNumber = 3;
    next.verbose = "N/b8-c6";
    next.pretty = "Nc6";
    std::string boardText = board.Text(), nextText = next.Text();
    // Text() ends with a line end of its own; it is removed because the script adds one after each
    // send step.
    boardText.pop_back();
    nextText.pop_back();
    Connect("send Welcome to freechess.org\nraw fics% \nexpect $style 12\nchunk 37\n" +
            std::string("send ") + boardText + "\nraw fics% \nexpect $moves 7\n" +
            SendLines(MoveList) + "raw fics% \nsend " + nextText + "\nraw fics% \nexpect never\n");
    // forwardMost counts half-moves: three from the list and a fourth from the board after Nc6.
    // Reaching 4 therefore needs the list and the later board both to have been taken.
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameRecord.forwardMost == 4; }))
        << frontEnd.PlainShown();
    EXPECT_EQ(gameMode, ModeIcsObserving);
    EXPECT_EQ(ics.icsGameNumber, 7);
    EXPECT_EQ(ics.moveListState, 0);
    EXPECT_EQ(gameRecord.currentPly, 4);
    // Plies count from 0, so even ones are White's moves. "e4" can only come from the list, as
    // neither board names that move, while "Nc6" can only come from the second board.
    EXPECT_EQ(San(0), "e4");
    EXPECT_EQ(San(2), "Nf3");
    EXPECT_EQ(San(3), "Nc6");
    // A tag that was never set reads as empty text here and fails the comparison.
    EXPECT_EQ(currentTags.white.value_or(""), "alice");
    EXPECT_EQ(currentTags.whiteRating, 1500);
    EXPECT_EQ(currentTags.blackRating, 1600);
    std::string shown = frontEnd.PlainShown();
    EXPECT_EQ(shown.find("<12>"), std::string::npos);
    EXPECT_EQ(shown.find("Still in progress"), std::string::npos);  // the list asked for is hidden
    EXPECT_NE(SentSoFar().find("$moves 7\r\n"), std::string::npos);
}

// A board line for a script's "send" step (without its line end).
std::string Send(const BoardLine& b) {
    std::string text = b.Text();
    text.pop_back();
    return "send " + text + "\n";
}

// A board of game 9. The relation is seen from the user: 1 means the user is to move, -1 the
// opponent. Together with toMove it gives the user's colour, so 1 with 'W' and -1 with 'B' both
// make the user White. The ranks stay at their defaults, and the caller changes those that moves
// have touched.
BoardLine Played(int relation, char toMove, int moveNumber, const char* verbose,
                 const char* pretty) {
    BoardLine b;
    b.gameNumber = 9;
    b.relation = relation;
    b.toMove = toMove;
    b.moveNumber = moveNumber;
    b.verbose = verbose;
    b.pretty = pretty;
    return b;
}

TEST_F(SessionTest, PlayedGameSendsTheFirstMovePremoveTakesBackARefusedMoveAndEnds) {
    // The stored first move goes out as "$e4" when the start board arrives with the user to move.
    // The script waits for that text before it sends the boards after e4 and e5, so without the
    // premove the record would never reach two half-moves.
    appSettings.premoveWhite = true;
    appSettings.premoveWhiteText = "e4";
    BoardLine start = Played(1, 'W', 1, "none", "none");
    BoardLine afterE4 = Played(-1, 'B', 1, "P/e2-e4", "e4");
    afterE4.ranks[4] = "----P---";
    afterE4.ranks[6] = "PPPP-PPP";
    BoardLine afterE5 = Played(1, 'W', 2, "P/e7-e5", "e5");
    afterE5.ranks[1] = "pppp-ppp";
    afterE5.ranks[3] = "----p---";
    afterE5.ranks[4] = "----P---";
    afterE5.ranks[6] = "PPPP-PPP";
    Connect(
        "send Welcome to freechess.org\nraw fics% \nexpect $style 12\n"
        "send Creating: alice (1500) bob (1600) unrated blitz 5 0\n"
        "send {Game 9 (alice vs. bob) Creating unrated blitz match.}\n" +
        Send(start) + "raw fics% \nexpect $e4\n" + Send(afterE4) + "raw fics% \n" + Send(afterE5) +
        "raw fics% \nexpect g1f3\nsend It is not your move.\nraw fics% \n" +
        "expect b1c3\nsend {Game 9 (alice vs. bob) bob resigns} 1-0\nraw fics% \n"
        "expect never\n");
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameRecord.forwardMost == 2; }))
        << frontEnd.PlainShown();
    EXPECT_EQ(gameMode, ModeIcsPlayingWhite);
    // The number comes from the "{Game 9 ..." line and the ratings from the "Creating:" line; a
    // board line carries no ratings.
    EXPECT_EQ(ics.announcedGameNumber, 9);
    EXPECT_EQ(currentTags.whiteRating, 1500);
    // A move the server does not take is taken back.
    UserMove(6, 0, 5, 2, 0);
    // Squares are given as file and rank counted from 0, so 6,0 to 5,2 is g1f3. The move enters
    // the record at once, before the server has answered, and moveSentToIcs marks it as still open
    // to refusal.
    EXPECT_TRUE(ics.moveSentToIcs);
    EXPECT_EQ(gameRecord.forwardMost, 3);
    ASSERT_TRUE(frontEnd.RunUntil([] { return !ics.moveSentToIcs; }));
    // "It is not your move." undoes the knight move: the record goes back from 3 half-moves to 2
    // and the shown position follows it.
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(gameRecord.currentPly, 2);
    // The refusal may reach the user as a message or as an error, and either one satisfies the
    // test.
    bool told = frontEnd.SawMessage("Illegal move (rejected by ICS)");
    for (const std::string& e : frontEnd.errors)
        told = told || e == "Illegal move (rejected by ICS)";
    EXPECT_TRUE(told);
    // b1c3 is what the script waits for before it announces the resignation, so a result also
    // shows that the user can move again after a refusal.
    UserMove(1, 0, 2, 2, 0);
    ASSERT_TRUE(frontEnd.RunUntil([] { return currentTags.result == ResultWhiteWins; }));
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "bob resigns");
    std::string sent = SentSoFar();
    // One search over the whole stretch checks the order of the four lines and that nothing else
    // was sent between them.
    EXPECT_NE(sent.find("$style 12\r\n$e4\r\ng1f3\r\nb1c3\r\n"), std::string::npos) << sent;
}

TEST_F(SessionTest, PremoveMadeOnTheOpponentsTurnGoesOutWhenTheTurnComes) {
    BoardLine start = Played(-1, 'W', 1, "none", "none");
    BoardLine afterE4 = Played(1, 'B', 1, "P/e2-e4", "e4");
    afterE4.ranks[4] = "----P---";
    afterE4.ranks[6] = "PPPP-PPP";
    // "expect ready" is a gate. The server holds the board after e4 until the test sends "ready",
    // so the user's move is certain to be made while it is still the opponent's turn.
    Connect("send Welcome to freechess.org\nraw fics% \nexpect $style 12\n" + Send(start) +
            "raw fics% \nexpect ready\n" + Send(afterE4) +
            "raw fics% \nexpect e7e5\n"
            "expect never\n");
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameMode == ModeIcsPlayingBlack; }));
    UserMove(4, 6, 4, 4, 0);
    EXPECT_TRUE(premovePending);
    // A premove stays out of the record until it is sent, so no half-move is counted yet.
    // Afterwards the record holds two: the opponent's e4 and the user's e5.
    EXPECT_EQ(gameRecord.forwardMost, 0);
    IcsSend("ready\n");
    ASSERT_TRUE(RunUntilSent("e7e5\r\n"));
    EXPECT_FALSE(premovePending);
    EXPECT_TRUE(frontEnd.RunUntil([] { return gameRecord.forwardMost == 2; }));
}

// The position after ply half-moves of 1. e4 e5 2. Nf3; ply must be 0 to 3, the range of the two
// tables. Ply 3, for example, gives Black to move, move number 2 and "N/g1-f3". The rank changes
// add up, as each condition also holds for later plies. Relation 0 observes the game and 2
// examines it.
BoardLine Examined(int relation, int ply) {
    static const char* const verbose[] = {"none", "P/e2-e4", "P/e7-e5", "N/g1-f3"};
    static const char* const pretty[] = {"none", "e4", "e5", "Nf3"};
    BoardLine b;
    b.gameNumber = 11;
    b.relation = relation;
    b.toMove = ply % 2 ? 'B' : 'W';
    b.moveNumber = ply / 2 + 1;
    b.verbose = verbose[ply];
    b.pretty = pretty[ply];
    if (ply >= 1) b.ranks[4] = "----P---", b.ranks[6] = "PPPP-PPP";
    if (ply >= 2) b.ranks[1] = "pppp-ppp", b.ranks[3] = "----p---";
    if (ply >= 3) b.ranks[5] = "-----N--", b.ranks[7] = "RNBQKB-R";
    return b;
}

TEST_F(SessionTest, ExaminingCatchesUpAndAPausedExaminationStaysWhereItIs) {
    // The lines "stepped back" and "paused" are gates: the script goes on only after the test has
    // changed the state by hand, so the examine notice and the last board each meet the state they
    // are meant to meet.
    Connect("send Welcome to freechess.org\nraw fics% \nexpect $style 12\n" + Send(Examined(0, 0)) +
            "raw fics% \n" + Send(Examined(0, 1)) + "raw fics% \n" + Send(Examined(0, 2)) +
            "raw fics% \nexpect stepped back\n"
            "send Entering examine mode for game 11.\nraw fics% \nexpect paused\n" +
            Send(Examined(2, 3)) + "raw fics% \nexpect never\n");
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameRecord.forwardMost == 2; }));
    EXPECT_EQ(gameMode, ModeIcsObserving);
    gameRecord.currentPly = 1;  // the user looks back while observing
    IcsSend("stepped back\n");
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameMode == ModeIcsExamining; }));
    // The notice brings the user from ply 1 to the end of the record at ply 2.
    EXPECT_EQ(gameRecord.currentPly, 2);
    PauseEvent();
    ASSERT_TRUE(controller.pauseActive);
    IcsSend("paused\n");
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameRecord.forwardMost == 3; }));
    // While paused, the board after Nf3 lengthens the record to 3 half-moves, but the shown
    // position stays at 2.
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_EQ(ics.icsGameNumber, 11);
}

TEST_F(SessionTest, ExamineNoticeWhilePausedRemembersThePausedEnd) {
    Connect(Script({"expect never"}));
    // The state of a paused observer is set by hand, and only the notice itself is fed in. Unlike
    // in the unpaused case, the shown position must not jump from 2 to the end; that end, 4, is
    // kept in pausedExamEnd instead.
    gameMode = ModeIcsObserving;
    ics.icsGameNumber = 11;
    gameRecord.forwardMost = 4;
    gameRecord.currentPly = 2;
    controller.pauseActive = true;
    Feed("Entering examine mode for game 11.\n");
    EXPECT_EQ(gameMode, ModeIcsExamining);
    EXPECT_EQ(navigation.pausedExamEnd, 4);
    EXPECT_EQ(gameRecord.currentPly, 2);
}

TEST_F(SessionTest, HoldingsMakeTheGameBughouseAndGoIntoTheTitle) {
    BoardLine board;
    board.gameNumber = 7;
    Connect("send Welcome to freechess.org\nraw fics% \nexpect $style 12\n" + Send(board) +
            "raw fics% \nchunk 9\nsend <b1> game 7 white [PNN] black [Q] <- N\nraw fics% \n"
            "send <b1> game 8 white [B] black [] <- B\nraw fics% \nsend done\n"
            "expect never\n");
    // "done" is the last text the script sends, so once it shows, both holdings lines have been
    // dealt with.
    ASSERT_TRUE(
        frontEnd.RunUntil([&] { return frontEnd.PlainShown().find("done") != std::string::npos; }));
    EXPECT_EQ(currentTags.variant, VariantBughouse);
    ASSERT_FALSE(frontEnd.titles.empty());
    bool titled = false;
    for (const std::string& t : frontEnd.titles)
        titled = titled || t.find("alice [PNN] vs. bob [Q]") != std::string::npos;
    EXPECT_TRUE(titled);
    // The bishop belongs to game 8 and must not show up in the title of game 7.
    for (const std::string& t : frontEnd.titles) EXPECT_EQ(t.find("[B]"), std::string::npos);
    EXPECT_EQ(ics.whiteHoldings, "PNN");
    EXPECT_EQ(frontEnd.PlainShown().find("<b1>"), std::string::npos);
    // The prompt after our game's holdings is swallowed; the other game's line is not read.
    EXPECT_EQ(frontEnd.PlainShown(), "Welcome to freechess.org\nfics% done\n");
}

TEST(ShortHoldingsTest, RunsOfThreeOrMoreBecomeACount) {
    // Two knights stay "NN", since "2N" would be no shorter; three pawns become "3P".
    EXPECT_EQ(ShortHoldings("PPPNNQ"), "3PNNQ");
    EXPECT_EQ(ShortHoldings("PPPPBBBB"), "4P4B");
    EXPECT_EQ(ShortHoldings(""), "");
}

TEST_F(SessionTest, ServerClosingAfterAGameEndsTheProgramWithStatusZero) {
    endExpected = true;
    BoardLine board;
    Connect("send Welcome to freechess.org\nraw fics% \nexpect $style 12\nchunk 40\n" +
            Send(board) +
            "send {Game 7 (alice vs. bob) Game aborted on move 1} *\nraw fics% \nclose\n");
    EXPECT_EQ(frontEnd.RunToEnd(), 0);
    // back() needs a list that is not empty, so the test has to stop here if no fatal message was
    // shown.
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals.back(), "Exiting: Connection closed by ICS");
}

}  // namespace
}  // namespace pavlor::test
