// Engine lines as an engine would print them, and what each does to the game, the engines and the
// user's view.
#include "engines/engine_output.h"

#include <gtest/gtest.h>

#include <cstring>

#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "engine_fixture.h"
#include "engines/engine_protocol.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Runs single engine lines against a fresh game. The order of construction matters: EngineTest
// resets the program and sets the transport to null, then the capture member installs its own, and
// only then does the constructor body set the clocks.
class EngineOutputTest : public EngineTest {
  protected:
    EngineOutputTest() {
        // Five minutes are 30000 hundredths of a second, the value the two-engine move test
        // expects in its time and otim commands.
        ParseTimeControlText("5", -1, 40);
        SetClocksToStart();
    }
    // Calls the line handler directly, without a process or reader thread, so each effect can be
    // checked as soon as this returns.
    void Line(const char* line, EngineState& engine = firstEngine) {
        ProcessEngineLine(line, engine);
    }
    const std::string& SentFirst() const { return capture.Sent(firstEngine); }
    const std::string& SentSecond() const { return capture.Sent(secondEngine); }
    // The user has played 1. e4 against the first engine, which plays Black.
    void UserPlayedE4() {
        gameMode = ModeMachineBlack;
        PlayMoves({"e2e4"});
    }
    std::string LastMoveText() const {
        // forwardMost counts the moves played, so the last one sits one index below it. Before the
        // first move there is none and the text is empty.
        int last = gameRecord.forwardMost - 1;
        return last < 0 ? "" : gameRecord.moveText[last].data();
    }
    EngineCapture capture;
};

constexpr GameMode MW = ModeMachineWhite, MB = ModeMachineBlack, TM = ModeTwoMachines;

// --- Moves -----------------------------------------------------------------------------------

struct MoveLineCase {
    // The line is sent after 1. e4, with the engine as Black. If it counts as a move, the game
    // grows from one ply to two.
    const char* line;
    bool isMove;
};

class MoveLineTest : public EngineOutputTest, public ::testing::WithParamInterface<MoveLineCase> {};

TEST_P(MoveLineTest, OnlyTheTwoMoveFormsAreMoves) {
    UserPlayedE4();
    Line(GetParam().line);
    EXPECT_EQ(gameRecord.forwardMost, GetParam().isMove ? 2 : 1);
    if (GetParam().isMove) {
        EXPECT_EQ(LastMoveText(), "e7e5\n");
    }
}

// A move is either the word "move" or a number followed by exactly three dots, then the move
// itself. Leading bell characters and extra blanks do no harm, but "1. e7e5", two dots or a
// missing move make the line something else.
INSTANTIATE_TEST_SUITE_P(
    Lines, MoveLineTest,
    ::testing::Values(MoveLineCase{"move e7e5", true}, MoveLineCase{"1. ... e7e5", true},
                      MoveLineCase{"\a\amove e7e5", true}, MoveLineCase{"move   e7e5  ", true},
                      MoveLineCase{"1. e7e5", false}, MoveLineCase{"e7e5", false},
                      MoveLineCase{"1. .. e7e5", false}, MoveLineCase{"1. ...", false},
                      MoveLineCase{"move", false}, MoveLineCase{"moves e7e5", false}));

TEST_F(EngineOutputTest, AnEngineMoveIsRecordedAndTheEngineMarkedAsThinking) {
    UserPlayedE4();
    // These values are set only so that the move can be seen to clear them.
    controller.hintPending = controller.bookPending = true;
    ponderMoveText = "d2d4";
    firstEngine.drawOfferAge = 2;
    Line("move e7e5");
    EXPECT_EQ(gameRecord.currentPly, 2);
    EXPECT_STREQ(gameRecord.sanText[1].data(), "e5");
    EXPECT_TRUE(firstEngine.thinkingPossible);
    // The time mode falls from its starting value of 2 to 1 with the engine's first move.
    EXPECT_EQ(firstEngine.timeMode, 1);
    // An engine's own move ages its draw offer by one, here from 2 to 1.
    EXPECT_EQ(firstEngine.drawOfferAge, 1);
    EXPECT_FALSE(controller.hintPending || controller.bookPending);
    EXPECT_TRUE(ponderMoveText.empty());
    EXPECT_EQ(SentFirst(), "");
}

TEST_F(EngineOutputTest, AMoveBeforeTheEngineCaughtUpWithAResetIsDroppedOrTakenBack) {
    // One ping without its pong means the engine has not yet caught up. Without a game in play its
    // move is simply dropped; once it has a side to play, it must also be told to undo, or its
    // board would be one move ahead of the record.
    firstEngine.pingsSent = 1;
    Line("move e2e4");
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(SentFirst(), "");
    UserPlayedE4();
    Line("move e7e5");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_EQ(SentFirst(), "undo\n");
}

TEST_F(EngineOutputTest, AMoveInAModeWhereTheEngineHasNoSideIsTakenBack) {
    // No ping is outstanding here. The mode alone gives the engine no side, so its move is undone.
    gameMode = ModeEditGame;
    Line("move e2e4");
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(SentFirst(), "undo\n");
}

TEST_F(EngineOutputTest, AMoveOutOfTurnIsIgnoredSilently) {
    // The engine plays Black but White is to move. Unlike the cases above, neither an undo nor an
    // error message follows.
    gameMode = ModeMachineBlack;
    Line("move e2e4");
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(SentFirst(), "");
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(EngineOutputTest, AnIllegalEngineMoveIsReportedAndLeavesTheGameAlone) {
    UserPlayedE4();
    // A pawn cannot go three squares. The user gets the message, but the engine is sent nothing,
    // not even an undo.
    Line("move e7e4");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Illegal move \"e7e4\" from first machine");
    EXPECT_EQ(SentFirst(), "");
}

TEST_F(EngineOutputTest, BetweenTwoEnginesTheMoveGoesToThePartnerWhichIsToldToStart) {
    gameMode = ModeTwoMachines;
    // While the first move is pending, the partner has not been started. It therefore gets the
    // clock times and the move, and after them its colour and "go".
    controller.firstMovePending = true;
    Line("move e2e4", firstEngine);
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_EQ(SentSecond(), "time 30000\notim 30000\ne2e4\nblack\ngo\n");
    EXPECT_TRUE(secondEngine.thinkingPossible);
    capture.Clear();
    // With time mode 0 the engine is sent no time or otim, which leaves the bare move. The partner
    // is already playing, so "go" is not repeated.
    firstEngine.timeMode = 0;
    Line("move e7e5", secondEngine);
    EXPECT_EQ(SentFirst(), "e7e5\n");
}

TEST_F(EngineOutputTest, BetweenTwoEnginesAMoveOfTheSideNotToMoveIsDropped) {
    gameMode = ModeTwoMachines;
    // In a new game White is to move, and that is the first engine's side. The second engine's
    // move is dropped without an undo.
    Line("move e2e4", secondEngine);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(SentFirst() + SentSecond(), "");
}

TEST_F(EngineOutputTest, TheCoachHearsThePlayingEnginesMoves) {
    UserPlayedE4();
    // With the coach on, the second engine plays against the user and the first one listens, so
    // the first must be sent the reply to keep its board in step.
    controller.coachMode = 1;
    Line("move e7e5", secondEngine);
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(SentFirst(), "e7e5\n");
}

TEST_F(EngineOutputTest, OnTheIcsAnEngineMoveIsMarkedAsSent) {
    // On the chess server the move goes out to the opponent there. The flag records that this move
    // has already been sent.
    gameMode = ModeIcsPlayingWhite;
    appSettings.internetChessServerMode = true;
    Line("move e2e4");
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_TRUE(ics.moveSentToIcs);
}

// --- Error replies ---------------------------------------------------------------------------

TEST_F(EngineOutputTest, AnIllegalMoveReplyTakesTheUsersMoveBack) {
    UserPlayedE4();
    // Set beforehand so that the reply can be seen to clear it.
    firstEngine.thinkingPossible = true;
    Line("Illegal move: e2e4");
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_FALSE(firstEngine.thinkingPossible);
    EXPECT_TRUE(MoveErrorShown());
    // The message names the move in the record's own notation, "e4", and not as the engine
    // repeated it.
    EXPECT_EQ(MessageLineText(), "Illegal move \"e4\" (rejected by first chess program)");
}

// A mode, the engine that complains, whether its status request was answered and whether the user
// has moved, with the expected outcome.
struct TakeBackCase {
    GameMode mode;
    bool fromFirstEngine, statusAnswered, userMoved, takenBack;
};

class TakeBackTest : public EngineOutputTest, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(TakeBackTest, AnIllegalMoveReplyTakesBackOnlyAMoveOfTheGameInPlay) {
    const TakeBackCase& c = GetParam();
    if (c.userMoved) PlayMoves({"e2e4"});
    // Taken after the optional move, so the same expectation also holds for an empty game.
    int before = gameRecord.forwardMost;
    gameMode = c.mode;
    thinkingStats.statusAnswered = c.statusAnswered;
    Line("illegal move: e2e4", c.fromFirstEngine ? firstEngine : secondEngine);
    EXPECT_EQ(gameRecord.forwardMost, c.takenBack ? before - 1 : before);
    EXPECT_EQ(MoveErrorShown(), c.takenBack);
}

// The first row is the normal take-back, and rows two to six each change one condition that
// prevents it. With a status request unanswered, the first engine's complaint is not held against
// the move. The last row shows that this exception does not cover the second engine, whose
// complaint still takes the move back.
INSTANTIATE_TEST_SUITE_P(Modes, TakeBackTest,
                         ::testing::Values(TakeBackCase{MB, true, true, true, true},
                                           TakeBackCase{ModeBeginning, true, true, true, false},
                                           TakeBackCase{ModeEndOfGame, true, true, true, false},
                                           TakeBackCase{ModeIcsIdle, true, true, true, false},
                                           TakeBackCase{MB, true, true, false, false},
                                           TakeBackCase{MB, true, false, true, false},
                                           TakeBackCase{MB, false, false, true, true}));

TEST_F(EngineOutputTest, ATakenBackMoveLeavesAReplayedGameForEditing) {
    PlayMoves({"e2e4", "e7e5"});
    // Taking back a move while a game is replayed ends the replay. Only the last of the two moves
    // goes.
    gameMode = ModePlayFromFile;
    Line("Illegal move: e7e5");
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(gameRecord.forwardMost, 1);
}

// An error reply, a check of the engine's state after it and the text sent to the engine in
// response. The lambdas in the table capture nothing, so they convert to plain function pointers.
struct RejectionCase {
    const char* line;
    bool (*holds)(const EngineState&);
    const char* resent;
};

class RejectionTest : public EngineOutputTest,
                      public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(RejectionTest, ARejectedOptionalCommandSwitchesItsFeatureOff) {
    UserPlayedE4();
    // A fixed search time gives the fallback commands something to carry. The same 30 seconds come
    // back as "level 1 0:30" or "st 30".
    controller.searchTimeSeconds = 30;
    Line(GetParam().line);
    EXPECT_TRUE(GetParam().holds(firstEngine));
    EXPECT_EQ(SentFirst(), GetParam().resent);
    EXPECT_EQ(gameRecord.forwardMost, 1) << "no move is taken back";
}

// The state of an engine that has had nothing rejected. It must follow the starting values of
// EngineState if those change, or the rows that expect no effect will fail.
bool NothingChanged(const EngineState& e) {
    return e.acceptsDrawOffers && e.timeMode == 2 && !e.levelForSearchTime && !e.depthCommandForm &&
           e.canAnalyze == 2;
}

// Refusing either time or otim stops both. A refused "st" is replaced by a level command and a
// refused "sd" by an "st" command. The last four rows must have no effect at all, and "Illegal
// move: accepted" in particular must not be taken for a refusal of the user's move.
INSTANTIATE_TEST_SUITE_P(
    Replies, RejectionTest,
    ::testing::Values(RejectionCase{"Error (unknown command): draw",
                                    [](const EngineState& e) { return !e.acceptsDrawOffers; }, ""},
                      RejectionCase{"Error (unknown command): time",
                                    [](const EngineState& e) { return e.timeMode == 0; }, ""},
                      RejectionCase{"Error (unknown command): otim",
                                    [](const EngineState& e) { return e.timeMode == 0; }, ""},
                      RejectionCase{"Illegal move: st 30",
                                    [](const EngineState& e) { return e.levelForSearchTime; },
                                    "level 1 0:30\n"},
                      RejectionCase{"Error (unknown command): sd",
                                    [](const EngineState& e) { return e.depthCommandForm; },
                                    "st 30\n"},
                      RejectionCase{"Error (unknown command): protover", NothingChanged, ""},
                      RejectionCase{"Illegal move: accepted", NothingChanged, ""},
                      RejectionCase{"Error (unknown command): computer", NothingChanged, ""},
                      RejectionCase{"Error: bad thing", NothingChanged, ""}));

TEST_F(EngineOutputTest, AnEngineWithoutAnalysisSaysSoAndTheGameIsReset) {
    UserPlayedE4();
    firstEngine.displayName = "Phalanx";
    // Refusing analyze goes further than the other refusals: the running game is dropped and the
    // program returns to its starting mode.
    Line("Error (unknown command): analyze");
    EXPECT_EQ(firstEngine.canAnalyze, 0);
    EXPECT_EQ(gameMode, ModeBeginning);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    ASSERT_FALSE(frontEnd.errors.empty());
    EXPECT_EQ(frontEnd.errors.back(), "Phalanx does not support analysis");
}

TEST_F(EngineOutputTest, ATimeCommandCalledIllegalStopsClockTimes) {
    // Here the command stands before the complaint and not after it, and the clock times must stop
    // all the same.
    Line("time 3000: Illegal command");
    EXPECT_EQ(firstEngine.timeMode, 0);
}

TEST_F(EngineOutputTest, ARemoteEngineThatFailedToStartEndsTheProgram) {
    // The host makes the engine a remote one, for which a shell's "not found" means that it never
    // started.
    firstEngine.host = "box";
    firstEngine.command = "phalanx";
    // Ending the program arrives here as an exception, so the test can go on to look at the
    // message.
    EXPECT_THROW(Line("bash: phalanx: command not found"), ProgramEnded);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals[0],
              "Fatal Error: Failed to start first chess program phalanx on box: bash: phalanx: "
              "command not found\n");
}

TEST_F(EngineOutputTest, ALocalEngineMayMentionMissingFiles) {
    // No host is set, so the same phrases are ordinary engine output and must not end the program.
    Line("book file not found");
    Line("info string No such file: nn.bin");
    EXPECT_TRUE(frontEnd.fatals.empty());
}

// --- Messages, questions, pongs, features ------------------------------------------------------

TEST_F(EngineOutputTest, MessagesForTheUserAreShown) {
    Line("telluser Mate in 3");
    Line("tellusererror Hash too big");
    Line("tellopponent Good luck");
    Line("tellall Hello all");
    Line("tellothers Hello others");
    Line("warning: low memory");
    // The keyword is removed from the first three messages, whereas the warning is shown whole and
    // as an error. The tellothers line appears in neither list.
    EXPECT_EQ(frontEnd.informations,
              (std::vector<std::string>{"Mate in 3", "Good luck", "Hello all"}));
    EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{"Hash too big", "warning: low memory"}));
}

TEST_F(EngineOutputTest, AQuestionOfTheEngineIsPutToTheUser) {
    firstEngine.displayName = "Crafty";
    // The first word after askuser is a tag that the user does not see; the rest is the question.
    // The second line has only one word, so there is nothing to ask.
    Line("askuser pw What is your password?");
    Line("askuser lonely");
    ASSERT_EQ(frontEnd.questions.size(), 1u);
    EXPECT_EQ(frontEnd.questions[0], "Crafty query|What is your password?");
}

TEST_F(EngineOutputTest, PongsAreCounted) {
    firstEngine.pingsSent = 7;
    Line("pong 7");
    // The number in the reply is stored, not added up, so a single "pong 7" catches up with seven
    // pings. A missing or unreadable number leaves the count as it was.
    EXPECT_EQ(firstEngine.pongsReceived, 7);
    Line("pong");
    Line("pong x");
    EXPECT_EQ(firstEngine.pongsReceived, 7);
}

TEST_F(EngineOutputTest, AFeatureLineIsAnsweredAndLookedAtFurther) {
    Line("feature ping=1 done=1");
    EXPECT_TRUE(firstEngine.knowsPing);
    // Each feature in the line gets its own reply, in the order given.
    EXPECT_EQ(SentFirst(), "accepted ping\naccepted done\n");
}

TEST_F(EngineOutputTest, CraftyIsNeitherInterruptedNorTerminated) {
    // The name is found inside a line of chat, and that alone clears both permissions.
    Line("kibitz Hello from Crafty v19.3");
    EXPECT_FALSE(firstEngine.interruptAllowed);
    EXPECT_FALSE(firstEngine.terminateAllowed);
}

// --- Hints and books -------------------------------------------------------------------------

TEST_F(EngineOutputTest, AHintAskedForIsShownInSan) {
    // The hint is translated in the position after 1. e4, where g8f6 is Black's Nf6. Showing it
    // also settles the request.
    UserPlayedE4();
    controller.hintPending = true;
    Line("Hint: g8f6");
    EXPECT_EQ(frontEnd.informations, (std::vector<std::string>{"Hint: Nf6"}));
    EXPECT_FALSE(controller.hintPending);
}

TEST_F(EngineOutputTest, AHintInPhalanxsLongFormIsUnderstood) {
    // The second move puts a pawn on d5, so that e4xd5 is legal. The "x" and the trailing blanks
    // must be dropped before the move can be read as exd5.
    PlayMoves({"e2e4", "d7d5"});
    gameMode = ModeMachineBlack;
    controller.hintPending = true;
    Line("Hint: e4xd5  ");
    EXPECT_EQ(frontEnd.informations, (std::vector<std::string>{"Hint: exd5"}));
}

TEST_F(EngineOutputTest, AnIllegalHintIsReported) {
    UserPlayedE4();
    controller.hintPending = true;
    // The pawn cannot reach e4, so the hint appears as an error with the engine's own text and not
    // as information.
    Line("Hint: e7e4");
    EXPECT_EQ(frontEnd.errors,
              (std::vector<std::string>{"Illegal hint move \"e7e4\"\nfrom first chess program"}));
}

TEST_F(EngineOutputTest, AHintNobodyAskedForIsThePonderMove) {
    UserPlayedE4();
    Line("Hint: e7e5");
    // The first line comes with no request open and sets e7e5 as the ponder move. Then a request
    // is open, but a hint from the second engine does not answer it and only replaces the ponder
    // move with d7d5.
    controller.hintPending = true;
    Line("Hint: d7d5", secondEngine);
    EXPECT_EQ(ponderMoveText, "d7d5");
    EXPECT_TRUE(frontEnd.informations.empty());
}

TEST_F(EngineOutputTest, ABookListingIsCollectedAndShownAtItsEnd) {
    controller.bookPending = true;
    engineOutput.bookBuffer.clear();
    // Indented lines belong to the listing: a leading tab becomes a blank, and two blanks and a
    // newline are added at the end. The second engine's line is left out, although it looks the
    // same.
    Line("\tNf3 50%");
    Line(" e4 40%", secondEngine);
    Line(" d4 10%");
    EXPECT_TRUE(frontEnd.informations.empty());
    // The first line that is not indented ends the listing. The listing is shown before the line's
    // own message, hence two entries in this order.
    Line("telluser done");
    ASSERT_EQ(frontEnd.informations.size(), 2u);
    EXPECT_EQ(frontEnd.informations[0], " Nf3 50%  \n d4 10%  \n");
    EXPECT_EQ(frontEnd.informations[1], "done");
    EXPECT_FALSE(controller.bookPending);
}

// --- Results and draw offers -------------------------------------------------------------------

struct ResultCase {
    GameMode mode;
    const char* line;
    MoveKind result;
    // Null means that the line is no result and must leave the game running. An empty text means a
    // result without a reason.
    const char* details;
};

class ResultTest : public EngineOutputTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultTest, AResultLineEndsTheGame) {
    const ResultCase& c = GetParam();
    gameMode = c.mode;
    PlayMoves({"e2e4"});
    // Between two engines the second one speaks, and it has Black.
    Line(c.line, c.mode == ModeTwoMachines ? secondEngine : firstEngine);
    if (!c.details) {
        EXPECT_FALSE(currentTags.resultDetails.has_value());
        EXPECT_EQ(gameMode, c.mode);
        return;
    }
    EXPECT_EQ(currentTags.result, c.result);
    ASSERT_TRUE(currentTags.resultDetails.has_value());
    EXPECT_EQ(*currentTags.resultDetails, c.details);
    EXPECT_EQ(gameMode, ModeEndOfGame);
}

// The comment in braces outweighs the score: "0-1 {Black resigns}" is a win for White. Without a
// closing brace the comment is lost but the score counts. A bare "resign" refers to the engine's
// own side, so it gives White resigns when the machine has White and Black resigns when the second
// of two engines says it. "White" alone counts as a mate, but other text after the colour makes
// the line no result. In the last two rows no game is in play, so nothing ends.
INSTANTIATE_TEST_SUITE_P(
    Lines, ResultTest,
    ::testing::Values(ResultCase{MW, "1-0 {White mates}", ResultWhiteWins, "White mates"},
                      ResultCase{MW, "0-1 {Black resigns}", ResultWhiteWins, "Black resigns"},
                      ResultCase{MW, "0-1 {White resigns}", ResultBlackWins, "White resigns"},
                      ResultCase{MW, "1/2-1/2 {Stalemate}", ResultDraw, "Stalemate"},
                      ResultCase{MW, "1-0", ResultWhiteWins, ""},
                      ResultCase{MW, "1-0 {never closed", ResultWhiteWins, ""},
                      ResultCase{MW, "White resigns", ResultBlackWins, "White resigns"},
                      ResultCase{MW, "Black resigns", ResultWhiteWins, "Black resigns"},
                      ResultCase{MW, "White mates", ResultWhiteWins, "White mates"},
                      ResultCase{MW, "White", ResultWhiteWins, "White mates"},
                      ResultCase{MW, "White(1): e2e4", EndOfInput, nullptr},
                      ResultCase{MW, "White beats Black", EndOfInput, nullptr},
                      ResultCase{MW, "Black mates", ResultBlackWins, "Black mates"},
                      ResultCase{MW, "resign", ResultBlackWins, "White resigns"},
                      ResultCase{MB, "computer resigns", ResultWhiteWins, "Black resigns"},
                      ResultCase{TM, "resign", ResultWhiteWins, "Black resigns"},
                      ResultCase{MW, "opponent mates", ResultBlackWins, "Black mates"},
                      ResultCase{MB, "computer mates", ResultBlackWins, "Black mates"},
                      ResultCase{TM, "computer mates", ResultBlackWins, "Black mates"},
                      ResultCase{MB, "checkmate", ResultWhiteWins, "White mates"},
                      ResultCase{MW, "Draw by repetition", ResultDraw, "Draw"},
                      ResultCase{MW, "the game is a draw", ResultDraw, "Draw"},
                      ResultCase{ModeEditGame, "resign", EndOfInput, nullptr},
                      ResultCase{ModeBeginning, "1-0 {White mates}", EndOfInput, nullptr}));

TEST_F(EngineOutputTest, AResultFromBeforeTheLastResetIsIgnored) {
    gameMode = ModeMachineWhite;
    // One pong is still missing, so the engine is speaking about the game before the reset. Ending
    // the present one would record a false result.
    firstEngine.pingsSent = 3;
    firstEngine.pongsReceived = 2;
    Line("1-0 {White mates}");
    EXPECT_FALSE(currentTags.resultDetails.has_value());
    EXPECT_EQ(gameMode, ModeMachineWhite);
}

TEST_F(EngineOutputTest, AMachineDrawOfferIsShownToTheUser) {
    gameMode = ModeMachineWhite;
    Line("offer draw");
    // A new offer starts at 2, and the engine's later moves count it down.
    EXPECT_EQ(firstEngine.drawOfferAge, 2);
    EXPECT_EQ(frontEnd.informations,
              (std::vector<std::string>{"Machine offers a draw\nSelect Action / Draw to agree"}));
}

TEST_F(EngineOutputTest, BetweenTwoEnginesADrawOfferIsPassedOnOrAgreed) {
    gameMode = ModeTwoMachines;
    secondEngine.acceptsDrawOffers = true;
    // The first offer only passes "draw" to the partner, and the game goes on. When the partner
    // then offers a draw itself, both have agreed and the game ends.
    Line("offer draw", firstEngine);
    EXPECT_EQ(SentSecond(), "draw\n");
    EXPECT_FALSE(currentTags.resultDetails.has_value());
    Line("offer draw", secondEngine);
    ASSERT_TRUE(currentTags.resultDetails.has_value());
    EXPECT_EQ(*currentTags.resultDetails, "Draw agreed");
    EXPECT_EQ(currentTags.result, ResultDraw);
}

// --- Thinking output -------------------------------------------------------------------------

class ThinkingTest : public EngineOutputTest {
  protected:
    // Both settings are needed for a line to count: the display switched on, and a mode in which
    // the first engine plays.
    ThinkingTest() {
        appSettings.showThinking = true;
        gameMode = ModeMachineWhite;
    }
};

TEST_F(ThinkingTest, AThinkingLineFillsTheStatisticsAndTheSummary) {
    // The fields are depth, score, time, nodes and variation. The score is in hundredths of a
    // pawn, so 34 is shown as +0.34.
    Line("12 34 5 1000 e2e4 e7e5");
    const ThinkingStats& s = thinkingStats;
    EXPECT_EQ(s.depth, 12);
    EXPECT_EQ(s.score, 34);
    EXPECT_EQ(s.time, 5);
    EXPECT_EQ(s.nodes, 1000u);
    EXPECT_EQ(s.pvText, "e2e4 e7e5");
    EXPECT_FALSE(s.bookOrForced);
    EXPECT_EQ(thinkingLine, "[12] +0.34 e2e4 e7e5");
    EXPECT_NE(MessageLineText().find(thinkingLine), std::string::npos) << MessageLineText();
}

TEST_F(ThinkingTest, ADepthFollowedByAMarkGivesTheTimeInSeconds) {
    // The mark after the depth says that the time is in whole seconds, so 5 is stored as 500
    // hundredths. A tab is only a separator and leaves the 5 as it is.
    Line("12. 34 5 1000 e2e4");
    EXPECT_EQ(thinkingStats.time, 500);
    Line("12\t34 5 1000 e2e4");
    EXPECT_EQ(thinkingStats.time, 5);
}

TEST_F(ThinkingTest, WhilePonderingTheSummaryNamesThePonderedMove) {
    PlayMoves({"e2e4"});
    ponderMoveText = "e7e5";
    // The engine has White and Black is to move, so it is thinking about its answer to the
    // expected e7e5. That move is placed before the variation to make the line readable from the
    // current position.
    Line("3 -10 2 300 g1f3");
    EXPECT_EQ(thinkingLine, "[3] -0.10 e7e5 g1f3");
}

TEST_F(ThinkingTest, ABookOrForcedVariationClearsTheMoveCounters) {
    // Given a value first, since counters that were already zero would prove nothing.
    thinkingStats.movesTotal = thinkingStats.movesLeft = 5;
    Line("  0      0     0        0  (e7-e5  c7-c5  , book1)");
    EXPECT_TRUE(thinkingStats.bookOrForced);
    EXPECT_EQ(thinkingStats.movesTotal, 0);
    EXPECT_EQ(thinkingStats.movesLeft, 0);
}

TEST_F(ThinkingTest, BetweenTwoEnginesOnlyTheSideToMoveCountsAndNamesItsColour) {
    gameMode = ModeTwoMachines;
    // White is to move, so the second engine's line is ignored. The same line from the first
    // engine counts, with a W in place of the blank before the score.
    Line("4 25 10 900 e2e4", secondEngine);
    EXPECT_TRUE(thinkingLine.empty());
    Line("4 25 10 900 e2e4", firstEngine);
    EXPECT_EQ(thinkingLine, "[4]W+0.25 e2e4");
}

TEST_F(ThinkingTest, OutsidePlayAndAnalysisThinkingCountsOnlyForTheCoach) {
    gameMode = ModeEditGame;
    Line("4 25 10 900 e2e4");
    EXPECT_TRUE(thinkingLine.empty());
    // The same line that was ignored in edit mode counts once the coach is on.
    controller.coachMode = 1;
    Line("4 25 10 900 e2e4");
    EXPECT_EQ(thinkingLine, "[4] +0.25 e2e4");
}

TEST_F(ThinkingTest, WithTheDisplayOffNothingIsRecordedEvenForTheCoach) {
    // The display setting outranks the coach, and the statistics stay untouched as well as the
    // summary.
    appSettings.showThinking = false;
    controller.coachMode = 1;
    Line("4 25 10 900 e2e4");
    EXPECT_TRUE(thinkingLine.empty());
    EXPECT_EQ(thinkingStats.depth, 0);
}

TEST_F(ThinkingTest, AnOnlyMoveIsShownAsSuch) {
    Line("(only move) Ke2");
    // The remark is moved behind the move. The line carries no figures, so depth and nodes are
    // both set to 1.
    EXPECT_EQ(thinkingLine, "Ke2 (only move)");
    EXPECT_EQ(thinkingStats.pvText, "Ke2 (only move)");
    EXPECT_TRUE(thinkingStats.onlyMove && thinkingStats.bookOrForced);
    EXPECT_EQ(thinkingStats.depth, 1);
    EXPECT_EQ(thinkingStats.nodes, 1u);
}

TEST_F(ThinkingTest, StatusLinesFillTheSearchProgress) {
    // Cleared first to show that the status line itself sets it.
    thinkingStats.statusAnswered = false;
    // The fields are time, nodes, depth, moves left, moves in total and the move being searched.
    Line("stat01: 120 5000 7 3 20 Nf3");
    const ThinkingStats& s = thinkingStats;
    EXPECT_TRUE(s.stat01Seen && s.statusAnswered && firstEngine.thinkingPossible);
    EXPECT_EQ(s.time, 120);
    EXPECT_EQ(s.nodes, 5000u);
    EXPECT_EQ(s.depth, 7);
    EXPECT_EQ(s.movesLeft, 3);
    EXPECT_EQ(s.movesTotal, 20);
    EXPECT_EQ(s.searchMove, "Nf3");
}

TEST_F(ThinkingTest, StatusLinesAfterAnOnlyMoveOrWithoutPeriodicUpdatesKeepTheStatistics) {
    // Without periodic updates the line is noted as seen, but its depth of 7 is not taken over.
    appSettings.periodicUpdates = false;
    Line("stat01: 120 5000 7 3 20 Nf3");
    EXPECT_TRUE(thinkingStats.stat01Seen);
    EXPECT_EQ(thinkingStats.depth, 0);
    appSettings.periodicUpdates = true;
    Line("(only move) Ke2");
    // After an only move the depth stays at 1, so a late status line cannot replace that result.
    Line("stat01: 120 5000 7 3 20 Nf3");
    EXPECT_EQ(thinkingStats.depth, 1);
}

TEST_F(ThinkingTest, TrendLinesAreRemembered) {
    Line("++ e2e4");
    // The value 2 stands for the "++" line and 1 for the "--" line. The second one replaces the
    // first.
    EXPECT_EQ(thinkingStats.searchTrend, 2);
    Line("-- e2e4");
    EXPECT_EQ(thinkingStats.searchTrend, 1);
}

TEST_F(ThinkingTest, IndentedLinesContinueTheVariationUpToItsLimit) {
    Line("9 15 40 80000 e2e4 e7e5");
    // At least four leading blanks mark a continuation, and they shrink to a single blank when it
    // is joined on. Three blanks, as in the next line, add nothing.
    Line("      g1f3 b8c6");
    EXPECT_EQ(thinkingLine, "[9] +0.15 e2e4 e7e5 g1f3 b8c6");
    EXPECT_EQ(thinkingStats.pvText, "e2e4 e7e5 g1f3 b8c6");
    Line("   not four blanks");
    EXPECT_EQ(thinkingStats.pvText, "e2e4 e7e5 g1f3 b8c6");
    // A variation at its limit takes no more; the refresh after the line cuts it to 100.
    thinkingStats.pvText = std::string(120, 'x');
    // Nothing is appended to the 120 characters, and the summary on the screen stays as it was.
    Line("    f1b5");
    EXPECT_EQ(thinkingStats.pvText, std::string(100, 'x'));
    EXPECT_EQ(thinkingLine, "[9] +0.15 e2e4 e7e5 g1f3 b8c6");
    // A summary at its limit stops the variation growing too.
    thinkingStats.pvText = "e2e4";
    // The variation itself is short here, so only the full summary of 100 characters can be what
    // stops it.
    thinkingLine = std::string(100, 'y');
    Line("    f1b5");
    EXPECT_EQ(thinkingStats.pvText, "e2e4");
}

}  // namespace
}  // namespace pavlor::test
