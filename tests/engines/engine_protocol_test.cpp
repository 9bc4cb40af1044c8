// The commands Pavlor writes to an engine, checked as the exact bytes the engine would read.
#include "engines/engine_protocol.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "chess/fen.h"
#include "clocks/clocks.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "engine_fixture.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Checks the text sent to an engine and the state set by its feature lines, without starting a
// process. EngineCapture stands in for the transport and gathers what is written, so a test sets
// fields of the engine and the globals, calls one command function and compares the complete text.
// The table-driven tests hold the format rules: display names, time controls and feature items.
// The remaining ones cover interrupts, failed writes and the delayed events that wait for pongs or
// for done. Text piles up over the calls of one test until the capture is cleared.
struct DisplayNameCase {
    const char* command;
    const char* host;
    const char* name;
};

class DisplayNameTest : public ::testing::TestWithParam<DisplayNameCase> {};

TEST_P(DisplayNameTest, TakesTheProgramNameOutOfTheCommand) {
    EXPECT_EQ(MakeDisplayName(GetParam().command, GetParam().host), GetParam().name);
}

// The directory is dropped whether it is written with slashes or backslashes. An .exe ending goes,
// in either case, when it closes the command, so "foo.exe -x" keeps it. On another host the name
// is taken after "cd dir;" and gets @host, while on localhost the same text gives "cd". Double
// quotes hold a path with spaces together. An empty command, or one that is just a slash, gives an
// empty name.
INSTANTIATE_TEST_SUITE_P(
    Commands, DisplayNameTest,
    ::testing::Values(DisplayNameCase{"C:\\engines\\foo.exe", "localhost", "foo"},
                      DisplayNameCase{"foo.exe -x", "localhost", "foo.exe"},
                      DisplayNameCase{"GNUCHESS.EXE", "localhost", "GNUCHESS"},
                      DisplayNameCase{"cd /x; ./bar -v", "box", "bar@box"},
                      DisplayNameCase{"cd /x;   ./bar", "box", "bar@box"},
                      DisplayNameCase{"cd /x; ./bar", "localhost", "cd"},
                      DisplayNameCase{"/usr/games/phalanx", "localhost", "phalanx"},
                      DisplayNameCase{"polyglot -noini -ec stockfish", "localhost", "polyglot"},
                      DisplayNameCase{"\"C:\\Program Files\\crafty.exe\" xboard", "localhost",
                                      "crafty.exe"},
                      DisplayNameCase{"'my engine' -x", "localhost", "'my engine"},
                      DisplayNameCase{"/", "localhost", ""}, DisplayNameCase{"", "localhost", ""}));

class EngineCommandsTest : public EngineTest {
  protected:
    // A member, so that it is in place before the test body runs and stays until the test is over.
    EngineCapture capture;
    // Returns everything written to the first engine since the start of the test or the last
    // Clear, so later expectations include earlier output.
    const std::string& Sent() const { return capture.Sent(firstEngine); }
};

// A depth or searchSeconds of 0 means that no such limit is set. The two flags choose between
// alternative spellings of the same limit.
struct LevelCase {
    int moves;
    long timeMs, incrementMs;
    int depth, searchSeconds;
    bool levelForSearchTime, depthCommandForm;
    const char* sent;
};

class LevelCommandTest : public EngineCommandsTest,
                         public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelCommandTest, WritesTheTimeControlInTheFormTheEngineTakes) {
    const LevelCase& c = GetParam();
    firstEngine.levelForSearchTime = c.levelForSearchTime;
    firstEngine.depthCommandForm = c.depthCommandForm;
    SendLevelCommand(firstEngine, c.moves, c.timeMs, c.incrementMs, c.depth, c.searchSeconds);
    EXPECT_EQ(Sent(), c.sent);
}

// Whole minutes are written without seconds: 300000 ms is 5, 150000 ms is 2:30 and 5000 ms is
// 0:05. The increment is cut to whole seconds, 1500 ms becoming 1. A search time replaces the
// moves and the clock altogether, as "st 90" or, for an engine that wants it as a level, "level 1
// 1:30". A depth limit does not replace the level but follows it, on one line or split over two.
INSTANTIATE_TEST_SUITE_P(
    TimeControls, LevelCommandTest,
    ::testing::Values(LevelCase{40, 300000, 0, 0, 0, false, false, "level 40 5 0\n"},
                      LevelCase{0, 150000, 12000, 0, 0, false, false, "level 0 2:30 12\n"},
                      LevelCase{0, 60000, 1500, 0, 0, false, false, "level 0 1 1\n"},
                      LevelCase{0, 5000, 0, 0, 0, false, false, "level 0 0:05 0\n"},
                      LevelCase{40, 300000, 0, 0, 90, false, false, "st 90\n"},
                      LevelCase{40, 300000, 0, 0, 90, true, false, "level 1 1:30\n"},
                      LevelCase{40, 300000, 0, 0, 120, true, false, "level 1 2\n"},
                      LevelCase{40, 300000, 0, 6, 0, false, false, "level 40 5 0\nsd 6\n"},
                      LevelCase{40, 300000, 0, 6, 0, false, true, "level 40 5 0\ndepth\n6\n"}));

TEST_F(EngineCommandsTest, ClockTimesAreCentisecondsWithNothingBelowOne) {
    whiteTimeLeft = 300000;
    // An overrun clock would give a negative number; it is sent as 1. The other side's 300000 ms
    // become 30000 hundredths.
    blackTimeLeft = -300;
    // The flag says whether the engine has White: its own clock goes out as time and the
    // opponent's as otim, so false swaps the two.
    SendClockTimes(firstEngine, true);
    SendClockTimes(firstEngine, false);
    EXPECT_EQ(Sent(), "time 30000\notim 1\ntime 1\notim 30000\n");
}

TEST_F(EngineCommandsTest, MovesGoInCoordinatesOrAsSanWithTheUsermovePrefix) {
    PlayMoves({"g1f3", "e7e5"});
    SendMoveToEngine(0, firstEngine);
    // With both flags set, the same half-move goes out in the other form, behind the first one in
    // the capture.
    firstEngine.wantsUsermove = firstEngine.wantsSan = true;
    SendMoveToEngine(0, firstEngine);
    EXPECT_EQ(Sent(), "g1f3\nusermove Nf3\n");
}

TEST_F(EngineCommandsTest, SetboardSendsTheFenOfThePly) {
    PlayMoves({"e2e4"});
    firstEngine.knowsSetboard = true;
    // Ply 1 is the position after e2e4, with Black to move.
    SendPositionToEngine(firstEngine, 1);
    EXPECT_EQ(Sent(), "setboard " + WriteFen(1) + "\n");
}

TEST_F(EngineCommandsTest, EditModeListsWhiteThenBlackPiecesFromTheEighthRankDown) {
    // The squares are indexed by rank, then file, both from 0, so board[1][4] is e2.
    BoardSquares& board = gameRecord.positions[1];
    for (auto& rank : board) rank.fill(EmptySquare);
    board[0][4] = WhiteKing;
    board[1][4] = WhitePawn;
    board[7][4] = BlackKing;
    board[6][0] = BlackRook;
    // Without setboard the position goes through edit mode, which does not set the side to move.
    // Ply 1 has Black to move, so a2a3 is sent first to pass the turn, and # then clears the
    // board. c switches to the black pieces and the dot leaves edit mode.
    SendPositionToEngine(firstEngine, 1);
    EXPECT_EQ(Sent(), "a2a3\nedit\n#\nPe2\nKe1\nc\nKe8\nRa7\n.\n");
}

TEST_F(EngineCommandsTest, FeedingAGameStartsFromForceAndTheSetUpPosition) {
    PlayMoves({"e2e4", "e7e5", "g1f3"});
    // The second argument is the ply to stop at: three moves are in the record, and the first two
    // are sent.
    FeedGameToEngine(firstEngine, 2);
    EXPECT_EQ(Sent(), "force\ne2e4\ne7e5\n");
    capture.Clear();
    controller.fromSetupPosition = true;
    firstEngine.knowsSetboard = true;
    // A game from a set-up position must send that position ahead of its moves, so the FEN is that
    // of ply 0.
    FeedGameToEngine(firstEngine, 1);
    EXPECT_EQ(Sent(), "force\nsetboard " + WriteFen(0) + "\ne2e4\n");
}

// Each setting adds its line at a fixed place. "ics -" tells the engine that the game is local,
// and easy follows hard because pondering is off. The ping is last, so its pong proves that the
// engine has read all the rest. Hints, book requests and thinking left over from an earlier game
// are cleared.
TEST_F(EngineCommandsTest, InitialisationSendsEverythingAGameNeedsInOrder) {
    ParseTimeControlText("5", -1, 40);
    appSettings.showThinking = true;
    appSettings.ponderNextMove = false;
    firstEngine.wantsIcsHost = firstEngine.knowsPing = true;
    firstEngine.variantList = "normal,crazyhouse";
    currentTags.variant = VariantCrazyhouse;
    controller.hintPending = controller.bookPending = true;
    firstEngine.thinkingPossible = true;
    InitEngine(firstEngine);
    EXPECT_EQ(Sent(),
              "new\nrandom\nvariant crazyhouse\nics -\nlevel 40 5 0\npost\nhard\neasy\nping 1\n");
    EXPECT_FALSE(controller.hintPending || controller.bookPending || firstEngine.thinkingPossible);
    EXPECT_EQ(firstEngine.pingsSent, 1);
}

// No level line is sent here, and the ics line carries the host name in place of the dash. hard is
// not followed by easy, as pondering was not switched off.
TEST_F(EngineCommandsTest, OnTheIcsTheServerNamesTheTimeControl) {
    appSettings.internetChessServerMode = true;
    appSettings.internetChessServerHost = "chess.example.org";
    firstEngine.wantsIcsHost = true;
    InitEngine(firstEngine);
    EXPECT_EQ(Sent(), "new\nrandom\nics chess.example.org\nhard\n");
}

TEST_F(EngineCommandsTest, AVariantTheEngineDoesNotListEndsTheProgram) {
    // The engine has listed no crazyhouse, so InitEngine gives up instead of starting a game the
    // engine cannot play.
    currentTags.variant = VariantCrazyhouse;
    firstEngine.displayName = "Phalanx";
    EXPECT_THROW(InitEngine(firstEngine), ProgramEnded);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals[0], "Fatal Error: Variant crazyhouse not supported by Phalanx");
}

TEST_F(EngineCommandsTest, AWriteInterruptsAThinkingEngineOnlyWhereThatMakesSense) {
    // An interrupt needs three things at once: a mode in which the engine may be thinking about a
    // game in play, thinkingPossible, and interruptAllowed. The last four rows each lack one of
    // them.
    struct Case {
        GameMode mode;
        bool thinking, allowed;
        int interrupts;
    } cases[] = {{ModeMachineWhite, true, true, 1},    {ModeTwoMachines, true, true, 1},
                 {ModeIcsPlayingBlack, true, true, 1}, {ModeMachineBlack, false, true, 0},
                 {ModeMachineBlack, true, false, 0},   {ModeEditGame, true, true, 0},
                 {ModeIcsObserving, true, true, 0}};
    for (const Case& c : cases) {
        // The capture counts over the whole loop, so each row looks at the difference.
        int before = capture.interrupts;
        gameMode = c.mode;
        firstEngine.thinkingPossible = c.thinking;
        firstEngine.interruptAllowed = c.allowed;
        SendToEngine("force\n", firstEngine);
        EXPECT_EQ(capture.interrupts - before, c.interrupts) << "mode " << c.mode;
        // The interrupt also clears thinkingPossible, so the next write does not interrupt an
        // engine that has already stopped.
        if (c.interrupts) {
            EXPECT_FALSE(firstEngine.thinkingPossible);
        }
    }
}

TEST_F(EngineCommandsTest, NothingIsWrittenToAnEngineThatIsNotRunning) {
    PeerLink* standIn = secondEngine.process;
    secondEngine.process = nullptr;
    SendToEngine("new\n", secondEngine);
    secondEngine.process = standIn;
    EXPECT_EQ(capture.Sent(secondEngine), "");
}

// Follows the transport's convention for failure: -1 as the result and the reason in error. EPIPE
// is what writing to a pipe without a reader gives.
int FailingWrite(PeerLink*, const char*, int, int& error) {
    error = EPIPE;
    return -1;
}
void NoInterrupt(PeerLink*) {}

TEST_F(EngineCommandsTest, AFailedWriteIsFatalUnlessTheProgramIsAlreadyExiting) {
    EngineTransport failing{FailingWrite, NoInterrupt};
    SetEngineTransport(&failing);
    // A count above 0 means that the program is on its way out. The engine may be gone by then, so
    // a lost quit is passed over; with the count back at 0 the same failure is fatal.
    gameEnd.exitCount = 1;
    SendToEngine("quit\n", firstEngine);
    EXPECT_TRUE(frontEnd.fatals.empty());
    gameEnd.exitCount = 0;
    EXPECT_THROW(SendToEngine("new\n", firstEngine), ProgramEnded);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals[0].rfind("Fatal Error: Error writing to first chess program", 0), 0u)
        << frontEnd.fatals[0];
}

TEST_F(EngineCommandsTest, TwoEngineStartWaitsForBothPongs) {
    // An engine is ready when its last pong has caught up with its last ping. Here 1 is behind 2,
    // so the first engine is waited for, and the second one is named only after the first has
    // caught up.
    firstEngine.pingsSent = 2;
    firstEngine.pongsReceived = 1;
    StartTwoMachinesWhenReady();
    EXPECT_EQ(MessageLineText(), "Waiting for first chess program");
    firstEngine.pongsReceived = 2;
    secondEngine.pingsSent = 1;
    StartTwoMachinesWhenReady();
    EXPECT_EQ(MessageLineText(), "Waiting for second chess program");
    // While an engine is behind, the function schedules itself again and looks once more after
    // 1000 ms.
    EXPECT_EQ(PendingDelayedEvent(), &StartTwoMachinesWhenReady);
    ASSERT_FALSE(frontEnd.timers.empty());
    EXPECT_EQ(frontEnd.timers.back().id, DelayedEventTimerId);
    EXPECT_EQ(frontEnd.timers.back().ms, 1000);
}

// --- Feature negotiation ---------------------------------------------------------------------

TEST_F(EngineCommandsTest, FeaturesAreRecordedAndEachAnswered) {
    // The quoted value keeps its spaces. An unknown name is rejected and the items after it are
    // still read.
    ParseEngineFeatures("ping=1 myname=\"Deep Thought 2\" foo=bar done=1", firstEngine);
    EXPECT_TRUE(firstEngine.knowsPing);
    EXPECT_EQ(firstEngine.displayName, "Deep Thought 2");
    EXPECT_EQ(Sent(), "accepted ping\naccepted myname\nrejected foo\naccepted done\n");
}

// replies is the complete text expected back, and holds tests the engine's fields afterwards.
struct FeatureCase {
    const char* text;
    const char* replies;
    bool (*holds)(const EngineState&);
};

class FeatureTest : public EngineCommandsTest, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(FeatureTest, OddItemsAreAnsweredAndSkippedCleanly) {
    ParseEngineFeatures(GetParam().text, firstEngine);
    EXPECT_EQ(Sent(), GetParam().replies);
    EXPECT_TRUE(GetParam().holds(firstEngine));
}

// The field values before any feature is accepted, with timeMode 2 as the starting value.
bool Unchanged(const EngineState& e) {
    return !e.knowsPing && !e.knowsSetboard && e.timeMode == 2 && e.displayName.empty();
}

// Any number but zero switches a feature on, as setboard=2 shows. Rejected items are skipped with
// their value, quoted or bare, so the ping after option or egt still counts. A name runs up to the
// equals sign, which makes "garbage ping" a single unknown name. A missing or non-numeric value is
// rejected and leaves the field alone. A name without its closing quote takes the rest of the
// line, and a bare one ends at the space.
INSTANTIATE_TEST_SUITE_P(
    Items, FeatureTest,
    ::testing::Values(
        FeatureCase{
            "setboard=2 san=1 usermove=1", "accepted setboard\naccepted san\naccepted usermove\n",
            [](const EngineState& e) { return e.knowsSetboard && e.wantsSan && e.wantsUsermove; }},
        FeatureCase{
            "time=0 draw=0 sigint=0 sigterm=0 colors=0",
            "accepted time\naccepted draw\naccepted sigint\naccepted sigterm\naccepted colors\n",
            [](const EngineState& e) {
                return e.timeMode == 0 && !e.acceptsDrawOffers && !e.interruptAllowed &&
                       !e.terminateAllowed && !e.wantsColors;
            }},
        FeatureCase{"reuse=1", "accepted reuse\n",
                    [](const EngineState& e) { return e.keepRunning; }},
        FeatureCase{"reuse=0 analyze=0", "accepted reuse\naccepted analyze\n",
                    [](const EngineState& e) { return !e.keepRunning && e.canAnalyze == 0; }},
        FeatureCase{"variants=\"normal,suicide\" name=1 ics=1 playother=1",
                    "accepted variants\naccepted name\naccepted ics\naccepted playother\n",
                    [](const EngineState& e) {
                        return e.variantList == "normal,suicide" && e.wantsNames &&
                               e.wantsIcsHost && e.knowsPlayother;
                    }},
        FeatureCase{"option=\"Hash -spin 64 1 1024\" ping=1", "rejected option\naccepted ping\n",
                    [](const EngineState& e) { return e.knowsPing; }},
        FeatureCase{"egt=syzygy,gaviota ping=1", "rejected egt\naccepted ping\n",
                    [](const EngineState& e) { return e.knowsPing; }},
        FeatureCase{"ping", "rejected ping\n", Unchanged},
        FeatureCase{"pingx=1", "rejected pingx\n", Unchanged},
        FeatureCase{"garbage ping=1", "rejected garbage ping\n", Unchanged},
        FeatureCase{"=1", "rejected \n", Unchanged},
        FeatureCase{"ping=", "rejected ping\n", Unchanged},
        FeatureCase{"time=x setboard=1", "rejected time\naccepted setboard\n",
                    [](const EngineState& e) { return e.timeMode == 2 && e.knowsSetboard; }},
        FeatureCase{"myname=\"\"", "rejected myname\n", Unchanged},
        FeatureCase{"myname=\"Half", "accepted myname\n",
                    [](const EngineState& e) { return e.displayName == "Half"; }},
        FeatureCase{"myname=Bare ping=1", "accepted myname\naccepted ping\n",
                    [](const EngineState& e) { return e.displayName == "Bare" && e.knowsPing; }},
        FeatureCase{"   ", "", Unchanged}, FeatureCase{"", "", Unchanged}));

TEST_F(EngineCommandsTest, DoneMovesTheStartUpWaitOfTheFirstEngineOnly) {
    // done only moves an event that is already pending, so one has to be scheduled first.
    ScheduleDelayedEvent(StartupPhase3, 2000);
    ParseEngineFeatures("done=0", secondEngine);
    EXPECT_EQ(frontEnd.timers.back().ms, 2000);
    ParseEngineFeatures("done=0", firstEngine);
    EXPECT_EQ(PendingDelayedEvent(), &StartupPhase3);
    // done=0 asks for more time, and the wait grows from 2000 ms to an hour.
    EXPECT_EQ(frontEnd.timers.back().ms, 3600000);
    ParseEngineFeatures("done=1", firstEngine);
    // done=1 ends the wait through a timer of 1 ms, so the next phase runs from the event loop and
    // not inside the parser.
    EXPECT_EQ(frontEnd.timers.back().ms, 1);
}

// The roles are reversed here: this wait belongs to the second engine, and done from the first
// must leave it at 2000 ms.
TEST_F(EngineCommandsTest, DoneMovesTheTwoEngineWaitOfTheSecondEngineOnly) {
    ScheduleDelayedEvent(StartTwoMachinesWhenReady, 2000);
    ParseEngineFeatures("done=1", firstEngine);
    EXPECT_EQ(frontEnd.timers.back().ms, 2000);
    ParseEngineFeatures("done=1", secondEngine);
    EXPECT_EQ(PendingDelayedEvent(), &StartTwoMachinesWhenReady);
    EXPECT_EQ(frontEnd.timers.back().ms, 1);
}

}  // namespace
}  // namespace pavlor::test
