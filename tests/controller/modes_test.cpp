/*
 * Tests the commands that change the game mode, together with the tags, window titles and engine
 * commands that go with each change. The usual pattern is to enter moves in ModeEditGame, assign
 * the mode under test directly, clear the wire, run one command and compare the exact text an
 * engine was sent. Taking an engine's text from the wire also empties it, so a later Take shows
 * only what came after. Which engine plays White depends on colorCommand, not on which is first or
 * second, and several tests swap the two to prove it. Two tests run a scripted engine as a real
 * process and have to stop it themselves.
 */
#include "controller/modes.h"

#include <gtest/gtest.h>

#include "clocks/clocks.h"
#include "comms/peer_link.h"
#include "controller/edit_position.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/navigation.h"
#include "engines/engine_protocol.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "play_harness.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

class ModesTest : public PlayTest {};

// Inputs are in milliseconds while the expected tag is in seconds.
struct TagCase {
    bool clockMode;
    long baseMs, incrementMs;
    int periodMoves;
    const char* text;
};

TEST(TimeControlTag, FollowsTheClockKind) {
    // Whole seconds are kept and the rest is cut off, so 90500 ms gives "90". A move period goes
    // in front ("40/300"), an increment goes behind ("120+2"), and with the clocks off the tag is
    // "-" whatever the other values are.
    const TagCase cases[] = {
        {true, 300000, 0, 0, "300"},     {true, 120000, 2000, 0, "120+2"},
        {true, 300000, 0, 40, "40/300"}, {false, 300000, 0, 40, "-"},
        {true, 90500, 0, 0, "90"},
    };
    for (const TagCase& c : cases) {
        appSettings.clockMode = c.clockMode;
        baseTimeMs = c.baseMs;
        incrementMs = c.incrementMs;
        periodMoves = c.periodMoves;
        EXPECT_EQ(TimeControlTagText(), c.text) << c.text;
    }
    // This test has no fixture to tidy up around it, so it clears the clock values it wrote.
    ResetClocks();
}

struct InfoCase {
    GameMode mode;
    const char* event;
    const char* round;
    const char* players;  // "white|black"; "*" marks the user's name
};

TEST_F(ModesTest, GameInformationFollowsTheMode) {
    // A nonzero game number in all rows shows that only the two-machine game puts it into the
    // round tag.
    controller.matchGameNumber = 3;
    const InfoCase cases[] = {
        {ModeMachineWhite, "Computer chess game", "-", "alpha|*"},
        {ModeMachineBlack, "Computer chess game", "-", "*|alpha"},
        {ModeTwoMachines, "Computer chess game", "3", "alpha|beta"},
        {ModeEditGame, "Edited game", "-", "-|-"},
        {ModePlayFromFile, "Game from non-PGN file", "-", "?|?"},
        {ModeEditPosition, "Edited position", "-", "-|-"},
    };
    for (const InfoCase& c : cases) {
        // Set again for each row, because filling in the tags must rewrite the others while
        // leaving the variant as it was.
        currentTags.variant = VariantCrazyhouse;
        gameMode = c.mode;
        SetGameInfoForMode();
        std::string players = c.players;
        size_t star = players.find('*');
        // The user's name depends on the machine running the test, so it is put in at run time.
        if (star != std::string::npos) players.replace(star, 1, LocalUserName());
        EXPECT_EQ(currentTags.event.value_or(""), c.event) << c.mode;
        EXPECT_EQ(currentTags.round.value_or(""), c.round) << c.mode;
        EXPECT_EQ(currentTags.white.value_or("") + "|" + currentTags.black.value_or(""), players);
        EXPECT_EQ(currentTags.site.value_or(""), LocalHostName());
        // Ten characters is the length of a PGN date, YYYY.MM.DD. Only the length is compared,
        // which keeps the test independent of the day it runs.
        EXPECT_EQ(currentTags.date.value_or("").size(), 10u);
        EXPECT_EQ(currentTags.variant, VariantCrazyhouse) << "the variant is kept";
    }
    // The last row left "Edited position" in the event tag, so an absent value here proves that
    // analysis clears old tags and does not just skip them.
    gameMode = ModeAnalysis;
    SetGameInfoForMode();
    EXPECT_FALSE(currentTags.event.has_value());
}

TEST_F(ModesTest, TwoMachineGameNamesTheEngineHoldingWhite) {
    // Gives White to the second engine; the names in the tags must follow the colours, so beta
    // comes first.
    std::swap(firstEngine.colorCommand, secondEngine.colorCommand);
    gameMode = ModeTwoMachines;
    controller.matchGameNumber = 0;
    SetGameInfoForMode();
    EXPECT_EQ(currentTags.white.value_or(""), "beta");
    EXPECT_EQ(currentTags.black.value_or(""), "alpha");
    EXPECT_EQ(currentTags.round.value_or(""), "-");
}

// A null sent marks the row whose text contains the user's name and is therefore built inside the
// loop.
struct TakeOverCase {
    bool wantsNames;
    int timeMode;
    bool wantsColors;
    const char* sent;
};

TEST_F(ModesTest, MachineWhiteTellsTheEngineWhatItNeeds) {
    std::string user = LocalUserName();
    // Clock values are sent in hundredths of a second, so five minutes, 300000 ms, appears as
    // 30000. With timeMode 0 no clock lines are sent. In the first row the engine is given the
    // opposite colour before the clocks and its own colour after them, just before "go".
    const TakeOverCase cases[] = {
        {false, 2, true, "black\ntime 30000\notim 30000\nwhite\ngo\n"},
        {false, 0, true, "white\ngo\n"},
        {false, 1, false, "time 30000\notim 30000\ngo\n"},
        {true, 0, false, nullptr},
    };
    for (const TakeOverCase& c : cases) {
        Restart();
        firstEngine.wantsNames = c.wantsNames;
        firstEngine.timeMode = c.timeMode;
        firstEngine.wantsColors = c.wantsColors;
        gameMode = ModeEditGame;
        // Drops anything sent during the set-up, so that Take returns only what the takeover
        // itself sent.
        wire.Clear();
        EngineTakesWhite();
        EXPECT_EQ(gameMode, ModeMachineWhite);
        std::string expected = c.sent ? c.sent : "name " + user + "\ngo\n";
        EXPECT_EQ(wire.Take(firstEngine), expected);
        EXPECT_TRUE(firstEngine.thinkingPossible);
        EXPECT_EQ(frontEnd.titles.back(), "alpha vs. " + user);
        EXPECT_TRUE(FlipView()) << "the user's Black is at the bottom";
    }
}

TEST_F(ModesTest, MachineBlackTurnsAFlippedBoardBack) {
    SetFlipView(true);
    gameMode = ModeEditGame;
    // One ply makes it Black's turn; without it EngineTakesBlack would refuse, as the refusal
    // table below shows.
    PlayMoves({"e2e4"});
    wire.Clear();
    EngineTakesBlack();
    EXPECT_EQ(gameMode, ModeMachineBlack);
    // Mirrors the takeover of White: the other colour first, then the clocks, then the engine's
    // own colour and the order to go.
    EXPECT_EQ(wire.Take(firstEngine), "white\ntime 30000\notim 30000\nblack\ngo\n");
    EXPECT_FALSE(FlipView());
}

TEST_F(ModesTest, MachinePlayDropsTheMovesAfterTheDisplayedPosition) {
    gameMode = ModeEditGame;
    PlayMoves({"e2e4", "e7e5", "g1f3", "b8c6"});
    // The argument is the ply to go to. Ply 2 has White to move, so the takeover is allowed, and
    // g1f3 and b8c6 are cut off because the engine plays on from the displayed position.
    BackwardInner(2);
    EngineTakesWhite();
    EXPECT_EQ(gameMode, ModeMachineWhite);
    EXPECT_EQ(gameRecord.forwardMost, 2);
}

struct RefusalCase {
    GameMode mode;
    int plies;
    void (*command)();
    const char* error;
    GameMode modeAfter;
};

TEST_F(ModesTest, RefusalsKeepTheGame) {
    // An even number of plies means White is to move. One ply therefore refuses White and none
    // refuses Black, while the last two rows catch the engine in the middle of its own turn. A
    // refused takeover still turns an ended game into an edited one; a refused two-machine start
    // leaves the mode alone.
    const RefusalCase cases[] = {
        {ModeEndOfGame, 1, EngineTakesWhite, "It is not White's turn", ModeEditGame},
        {ModeEditGame, 0, EngineTakesBlack, "It is not Black's turn", ModeEditGame},
        {ModeMachineWhite, 2, StartTwoMachines, "Wait until your turn,\nor select Move Now",
         ModeMachineWhite},
        {ModeMachineBlack, 1, StartTwoMachines, "Wait until your turn,\nor select Move Now",
         ModeMachineBlack},
    };
    const char* moves[] = {"e2e4", "e7e5"};
    for (const RefusalCase& c : cases) {
        Restart();
        gameMode = ModeEditGame;
        // Moves go in while the game is in edit mode, and the mode under test is assigned only
        // afterwards.
        for (int i = 0; i < c.plies; ++i) PlayMoves({moves[i]});
        gameMode = c.mode;
        frontEnd.errors.clear();
        c.command();
        ASSERT_EQ(frontEnd.errors.size(), 1u) << c.error;
        EXPECT_EQ(frontEnd.errors[0], c.error);
        EXPECT_EQ(gameMode, c.modeAfter) << c.error;
        EXPECT_EQ(gameRecord.forwardMost, c.plies);
    }
}

TEST_F(ModesTest, TwoMachinesStartsTheSecondEngineFirstWhenItIsNotRunning) {
    // The pointer is cleared after the delete because a null process is how the code recognises an
    // engine that is not running.
    delete secondEngine.process;
    secondEngine.process = nullptr;
    secondEngine.command = ScriptedEngineCommand(WriteScript("silent", ""), "/dev/null");
    gameMode = ModeEditGame;
    StartTwoMachines();
    EXPECT_NE(secondEngine.process, nullptr);
    EXPECT_TRUE(frontEnd.SawMessage("Starting second chess program"));
    // The command only starts the process and leaves the rest to a delayed event, so the mode must
    // not change yet. The continuation is a different function from the one the user called.
    EXPECT_EQ(PendingDelayedEvent(), &StartTwoMachinesWhenReady);
    ASSERT_NE(frontEnd.LastTimer(DelayedEventTimerId), nullptr);
    EXPECT_EQ(frontEnd.LastTimer(DelayedEventTimerId)->ms, 2000);
    EXPECT_EQ(gameMode, ModeEditGame) << "the game starts once the engine is ready";
    // A real process was launched here, so it has to be ended before the test returns.
    StopRealEngine(secondEngine);
}

TEST_F(ModesTest, TwoMachinesBringsTheSecondEngineUpToDate) {
    gameMode = ModeEditGame;
    PlayMoves({"e2e4", "e7e5", "g1f3"});
    BackwardInner(2);
    wire.Clear();
    StartTwoMachines();
    EXPECT_EQ(gameMode, ModeTwoMachines);
    EXPECT_EQ(gameRecord.forwardMost, 2) << "moves after the display are dropped";
    // The second engine has seen nothing of the game, so it gets its opening commands, then
    // "force" and the two remaining moves, and last "computer". It gets no "go", because White is
    // to move and the first engine holds White.
    EXPECT_EQ(wire.Take(secondEngine),
              "new\nrandom\nlevel 40 5 0\nhard\nforce\nforce\ne2e4\ne7e5\ncomputer\n");
    EXPECT_EQ(wire.Take(firstEngine), "computer\nblack\ntime 30000\notim 30000\nwhite\ngo\n");
    EXPECT_TRUE(controller.firstMovePending);
    EXPECT_TRUE(firstEngine.thinkingPossible);
    EXPECT_FALSE(secondEngine.thinkingPossible);
    EXPECT_EQ(frontEnd.titles.back(), "alpha vs. beta");
}

TEST_F(ModesTest, TwoMachinesLetsTheEngineHoldingTheSideToMoveBegin) {
    // With the colours swapped the second engine holds White and must begin, so "go" belongs at
    // the end of its text and is absent from the first engine's.
    std::swap(firstEngine.colorCommand, secondEngine.colorCommand);
    firstEngine.wantsNames = secondEngine.wantsNames = true;
    firstEngine.timeMode = secondEngine.timeMode = 0;
    // Marking the game as set up makes the engine receive the board through "setboard", even
    // though the squares are those of the normal start.
    controller.fromSetupPosition = true;
    secondEngine.knowsSetboard = true;
    gameMode = ModeEditGame;
    wire.Clear();
    StartTwoMachines();
    std::string second = wire.Take(secondEngine);
    EXPECT_NE(second.find("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"),
              std::string::npos)
        << second;
    // Each engine is told the name of its opponent, not its own. With timeMode 0 nothing comes
    // between the colour and "go".
    EXPECT_TRUE(second.ends_with("computer\nname alpha\nwhite\ngo\n")) << second;
    EXPECT_EQ(wire.Take(firstEngine), "computer\nname beta\n");
}

TEST_F(ModesTest, EditGameTakesTheEngineBackToTheDisplayedPosition) {
    gameMode = ModeEditGame;
    PlayMoves({"e2e4", "e7e5", "g1f3", "b8c6"});
    gameMode = ModeMachineWhite;
    // Moves only the display. The engine still stands at ply 4, so it needs 4 - 1 = 3 undos to
    // reach ply 1.
    gameRecord.currentPly = 1;
    controller.whiteFlagFell = true;
    wire.Clear();
    EnterEditGame();
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(wire.Take(firstEngine), "force\nundo\nundo\nundo\n");
    EXPECT_EQ(gameRecord.forwardMost, 4) << "the record keeps the plies";
    EXPECT_FALSE(controller.whiteFlagFell);
    EXPECT_EQ(currentTags.event.value_or(""), "Edited game");
}

TEST_F(ModesTest, EditGameFromAnEndedGameDoesNotUndoForARestartedEngine) {
    gameMode = ModeEditGame;
    PlayMoves({"e2e4", "e7e5", "g1f3"});
    gameMode = ModeEndOfGame;
    gameRecord.currentPly = 1;
    firstEngine.keepRunning = false;
    // Removes the running engine so that EnterEditGame has to start a new one from the scripted
    // command.
    delete firstEngine.process;
    firstEngine.process = nullptr;
    std::string record = ScratchDirectory() + "/received";
    firstEngine.command = ScriptedEngineCommand(WriteScript("silent", ""), record);
    // Turns off the capturing transport; what the engine receives is then read from the file its
    // script writes.
    SetEngineTransport(nullptr);
    EnterEditGame();
    ASSERT_NE(firstEngine.process, nullptr);
    StopRealEngine(firstEngine);
    // The engine process writes its file in its own time, so the test waits for the expected text
    // before reading it.
    ASSERT_TRUE(WaitForFileText(record, "e2e4"));
    std::string received = ReadFile(record);
    // The new engine is given only the moves up to the displayed ply, here e2e4. It never saw the
    // later ones, so an "undo" would take back a move it should keep.
    EXPECT_NE(received.find("force\ne2e4\n"), std::string::npos) << received;
    EXPECT_EQ(received.find("undo"), std::string::npos) << received;
}

TEST_F(ModesTest, EditGameWarnsWhileAServerGameGoesOn) {
    const std::pair<GameMode, const char*> cases[] = {
        {ModeIcsPlayingWhite, "Warning: You are still playing a game"},
        {ModeIcsObserving, "Warning: You are still observing a game"},
        {ModeIcsExamining, "Warning: You are still examining a game"},
    };
    for (const auto& [mode, warning] : cases) {
        gameMode = mode;
        frontEnd.errors.clear();
        EnterEditGame();
        // Comparing the whole list also proves that there was exactly one warning. Unlike a
        // refusal, the mode does change.
        EXPECT_EQ(frontEnd.errors, std::vector<std::string>{warning});
        EXPECT_EQ(gameMode, ModeEditGame);
    }
}

TEST_F(ModesTest, AnalysisStartsAndStopsTheEngine) {
    appSettings.searchDepth = 0;
    gameMode = ModeEditGame;
    wire.Clear();
    EnterAnalysisMode();
    EXPECT_EQ(gameMode, ModeAnalysis);
    // A limit of 0 is sent ahead of "analyze".
    EXPECT_EQ(wire.Take(firstEngine), "sd 0\nanalyze\n");
    EXPECT_EQ(frontEnd.analysisTitle, "Analysis");
    EXPECT_TRUE(TimerRunning(AnalysisTimerId));
    EnterAnalyzeFileMode();
    EXPECT_EQ(gameMode, ModeAnalyzeFile);
    EXPECT_EQ(wire.Take(firstEngine), "") << "only the mode changes";
    // Changed while analysis is running, so the "sd 7" below shows that leaving analysis sends the
    // limit set at that moment, after "exit" and before "force".
    appSettings.searchDepth = 7;
    EnterEditGame();
    EXPECT_EQ(wire.Take(firstEngine), "exit\nsd 7\nforce\n");
}

TEST_F(ModesTest, AnEngineThatCannotAnalyseIsNotToldToStop) {
    // An engine that cannot analyse was never sent "analyze", so leaving the mode must not send it
    // "exit".
    firstEngine.canAnalyze = 0;
    gameMode = ModeAnalysis;
    wire.Clear();
    LeaveAnalysisMode();
    EXPECT_EQ(wire.Take(firstEngine), "");
}

TEST_F(ModesTest, TrainingNeedsMovesAhead) {
    gameMode = ModeEditGame;
    PlayMoves({"e2e4", "e7e5"});
    gameMode = ModePlayFromFile;
    ToggleTraining();
    EXPECT_EQ(gameMode, ModePlayFromFile);
    EXPECT_TRUE(frontEnd.SawError("Already at end of game"));
    // Both plies now lie ahead of the display, which is what training needs; at ply 2 of 2 there
    // was nothing left to guess.
    gameRecord.currentPly = 0;
    ToggleTraining();
    EXPECT_EQ(gameMode, ModeTraining);
    EXPECT_TRUE(frontEnd.SawMessage("Training mode on"));
    ToggleTraining();
    EXPECT_EQ(gameMode, ModePlayFromFile);
    EXPECT_TRUE(frontEnd.SawMessage("Training mode off"));
}

TEST_F(ModesTest, IcsClientModeOnlyOnTheServer) {
    gameMode = ModeEditGame;
    EnterIcsClientMode();
    EXPECT_EQ(gameMode, ModeEditGame);
    // The same command does nothing without a server, goes to idle with one, and leaves a mode
    // that already belongs to the server untouched.
    appSettings.internetChessServerMode = true;
    EnterIcsClientMode();
    EXPECT_EQ(gameMode, ModeIcsIdle);
    gameMode = ModeIcsObserving;
    EnterIcsClientMode();
    EXPECT_EQ(gameMode, ModeIcsObserving);
}

TEST_F(ModesTest, MatchTitleCountsWinsAndDraws) {
    appSettings.matchGames = 4;
    controller.matchGameNumber = 4;
    std::swap(firstEngine.colorCommand, secondEngine.colorCommand);
    firstEngine.matchScore = 2;
    secondEngine.matchScore = 0;
    currentTags.white = "beta";
    currentTags.black = "alpha";
    ShowMatchTitle();
    // Scores are listed White first, so beta's 0 precedes alpha's 2. Game 4 is still being played,
    // which leaves 3 finished games, and 3 - 0 - 2 = 1 draw.
    EXPECT_EQ(frontEnd.titles.back(), "beta vs. alpha (0-2-1)");
    appSettings.matchGames = 0;
    ShowMatchTitle();
    EXPECT_EQ(frontEnd.titles.back(), "beta vs. alpha");
    // A game count given without a match: no game of it has been played.
    appSettings.matchGames = 4;
    // The same sum with game number 0 would give 0 - 1 = -1 draws, so this case must show 0
    // instead.
    controller.matchGameNumber = 0;
    firstEngine.matchScore = 0;
    ShowMatchTitle();
    EXPECT_EQ(frontEnd.titles.back(), "beta vs. alpha (0-0-0)");
}

}  // namespace
}  // namespace pavlor::test
