/*
 * Checks which options stop the program at start-up, with what message and exit status, and what
 * state the start-up phases leave when they succeed. Tests change the global settings, run one or
 * more phases through Ending, and compare its text or the globals afterwards. The test back end
 * throws ProgramEnded where the program would exit, which lets one test go through many fatal
 * cases. Because settings, engine records and controller state are shared, a test with several
 * independent cases resets them in between and then sets its options again.
 */
#include "controller/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>

#include "clocks/clocks.h"
#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

class StartupTest : public ::testing::Test {
  protected:
    // Tests begin without an engine, so one that needs an engine has to set noChessProgram to
    // false itself, and has to set the option again after a further reset.
    StartupTest() {
        test::ResetBackEndState();
        appSettings.noChessProgram = true;
    }
    // "status: caption: message" when the program ended, "" when it went on.
    std::string Ending(const std::function<void()>& run) {
        // Messages from an earlier run are dropped, so an end without a message gives "2: " and
        // not the text of the previous case.
        frontEnd.fatals.clear();
        try {
            run();
        } catch (const test::ProgramEnded& end) {
            return std::to_string(end.status) + ": " +
                   (frontEnd.fatals.empty() ? "" : frontEnd.fatals.back());
        }
        return "";
    }
    test::RecordingFrontEnd frontEnd;
};

// One way to fail: setUp changes the options after a reset, run is the phase expected to refuse
// them, and ending is the complete text Ending should return, status included.
struct FatalCase {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> run;
    const char* ending;
};

void Phase1() {
    StartupPhase1();
}
void Phase3() {
    StartupPhase3();
}

// Phase 1 refuses bad option values, and phase 3 refuses start modes and matches that lack what
// they need. Most cases end with status 2; a missing file for AnalyzeFile and unreadable match
// files end with 1, while Training without a file ends with 2.
TEST_F(StartupTest, EveryStartUpCheckEndsWithItsMessageAndStatus) {
    // A reference to the global itself, so the set-up functions write into the settings as they
    // stand after the reset in the loop.
    AppSettings& s = appSettings;
    const FatalCase cases[] = {
        {"time control", [&] { s.timeControl = "abc"; }, Phase1,
         "2: Fatal Error: bad timeControl option abc"},
        {"search time", [&] { s.searchTime = "x1"; }, Phase1,
         "2: Fatal Error: bad searchTime option x1"},
        {"first protocol", [&] { s.firstProtocolVersion = 3; }, Phase1,
         "2: Fatal Error: protocol version 3 not supported"},
        {"second protocol", [&] { s.secondProtocolVersion = 0; }, Phase1,
         "2: Fatal Error: protocol version 0 not supported"},
        {"first protocol checked first",
         [&] {
             // Both versions are wrong but differ, so the 7 in the message proves that the first
             // engine is checked before the second.
             s.firstProtocolVersion = 7;
             s.secondProtocolVersion = 9;
         },
         Phase1, "2: Fatal Error: protocol version 7 not supported"},
        {"server variant", [&] { s.variant = "bughouse"; }, Phase1,
         "2: Fatal Error: Variant bughouse supported only in ICS mode"},
        {"random variant", [&] { s.variant = "fischerandom"; }, Phase1,
         "2: Fatal Error: Variant fischerandom supported only in ICS mode"},
        {"unknown wild", [&] { s.variant = "wild40"; }, Phase1,
         "2: Fatal Error: Unknown variant name wild40"},
        {"internal variant", [&] { s.variant = "wild6"; }, Phase1,
         "2: Fatal Error: Unknown variant name wild6"},
        {"initial mode", [&] { s.initialMode = "Analyse"; }, Phase3,
         "2: Fatal Error: Unknown initialMode Analyse"},
        {"analysis without engine", [&] { s.initialMode = "analysis"; }, Phase3,
         "2: Fatal Error: Analysis mode requires a chess engine"},
        {"analysis on the server",
         [&] {
             // The engine is enabled here so that the missing-engine message cannot appear and the
             // clash with server mode is what gets reported.
             s.initialMode = "Analysis";
             s.noChessProgram = false;
             s.internetChessServerMode = true;
         },
         Phase3, "2: Fatal Error: Analysis mode does not work with ICS mode"},
        {"machine white", [&] { s.initialMode = "MachineWhite"; }, Phase3,
         "2: Fatal Error: MachineWhite mode requires a chess engine"},
        {"machine black on the server",
         [&] {
             // The lower-case name is still recognised, and the message uses the mode's usual
             // spelling, MachineBlack.
             s.initialMode = "machineblack";
             s.noChessProgram = false;
             s.internetChessServerMode = true;
         },
         Phase3, "2: Fatal Error: MachineBlack mode does not work with ICS mode"},
        {"two machines", [&] { s.initialMode = "TwoMachines"; }, Phase3,
         "2: Fatal Error: TwoMachines mode requires a chess engine"},
        {"match", [&] { s.matchMode = true; }, Phase3,
         "2: Fatal Error: Can't have a match with no chess programs"},
        {"analyze file", [&] { s.initialMode = "AnalyzeFile"; }, Phase3,
         "1: Fatal Error: AnalyzeFile mode requires a game file"},
        {"training", [&] { s.initialMode = "Training"; }, Phase3,
         "2: Fatal Error: Training mode requires a game file"},
        {"match game file",
         [&] {
             // With engines allowed, the check for a match without programs is passed and the game
             // file is what fails.
             s.matchMode = true;
             s.noChessProgram = false;
             s.loadGameFile = "/nonexistent/games.pgn";
         },
         Phase3, "1: Fatal Error: Bad game file"},
        {"match position file",
         [&] {
             s.matchMode = true;
             s.noChessProgram = false;
             s.loadPositionFile = "/nonexistent/start.fen";
         },
         Phase3, "1: Fatal Error: Bad position file"},
    };
    for (const FatalCase& c : cases) {
        // Options left by one case would leak into the next. The reset and the no-engine default
        // come before setUp, since some cases turn the engine back on.
        test::ResetBackEndState();
        appSettings.noChessProgram = true;
        c.setUp();
        EXPECT_EQ(Ending(c.run), c.ending) << c.name;
    }
}

TEST_F(StartupTest, GoodOptionsAreAccepted) {
    appSettings.timeControl = "0:30";
    appSettings.timeIncrement = 0;
    appSettings.searchTime = "1:30";
    appSettings.variant = "crazyhouse";
    EXPECT_EQ(Ending(Phase1), "");
    // "0:30" is half a minute, or 30000 ms. With an increment of 0 the number of moves per period
    // comes out as 0.
    EXPECT_EQ(baseTimeMs, 30000);
    EXPECT_EQ(periodMoves, 0);
    // "1:30" is read as minutes and seconds, 60 + 30 = 90; the plain "2" further down means two
    // minutes, 120 seconds.
    EXPECT_EQ(controller.searchTimeSeconds, 90);
    EXPECT_FALSE(appSettings.clockMode);  // a fixed search time has no clock
    EXPECT_EQ(firstEngine.timeMode, 0);
    appSettings.searchTime = "2";
    EXPECT_EQ(Ending(Phase1), "");
    EXPECT_EQ(controller.searchTimeSeconds, 120);
    appSettings.searchTime = "99999999";  // minutes beyond an int's seconds
    EXPECT_EQ(Ending(Phase1), "");
    // 99999999 minutes are 5999999940 seconds, more than a 32-bit int holds, so the result is held
    // at the largest int instead of wrapping round.
    EXPECT_EQ(controller.searchTimeSeconds, std::numeric_limits<int>::max());
    // Mode names are matched without regard to case.
    appSettings.initialMode = "EDITGAME";
    EXPECT_EQ(Ending(Phase3), "");
    EXPECT_EQ(gameMode, ModeEditGame);
}

// Server mode overrides options that do not fit it: the match is dropped, the engine is turned off
// and the clock is turned on. A helper program becomes the telnet program, and bughouse, refused
// without a server, is accepted.
TEST_F(StartupTest, ServerModeSettlesItsOptions) {
    appSettings.internetChessServerMode = true;
    appSettings.matchMode = true;
    appSettings.matchGames = 4;
    appSettings.icshelper = "timeseal";
    appSettings.variant = "bughouse";
    appSettings.clockMode = false;
    EXPECT_EQ(Ending(Phase1), "");
    EXPECT_FALSE(appSettings.matchMode);
    EXPECT_EQ(appSettings.matchGames, 0);
    EXPECT_TRUE(appSettings.noChessProgram);
    EXPECT_TRUE(appSettings.useTelnet);
    EXPECT_EQ(appSettings.telnetProgram, "timeseal");
    EXPECT_TRUE(appSettings.clockMode);

    test::ResetBackEndState();
    // Server mode is not requested again after the reset, and phase 1 then turns both zippy
    // options off.
    appSettings.zippyPlay = appSettings.zippyTalk = true;
    EXPECT_EQ(Ending(Phase1), "");
    EXPECT_FALSE(appSettings.zippyPlay || appSettings.zippyTalk);
}

TEST_F(StartupTest, FailedServerConnectionNamesTheHostOrThePort) {
    appSettings.internetChessServerMode = true;
    appSettings.internetChessServerHost = "127.0.0.1";
    appSettings.internetChessServerPort = "1";
    std::string ending = Ending([] {
        StartupPhase1();
        StartupPhase2();
    });
    // The system's own error text follows the newline and can vary, so only the beginning is
    // compared: rfind with position 0 can match nowhere else.
    EXPECT_EQ(ending.rfind("1: Fatal Error: Could not connect to host 127.0.0.1, port 1:\n", 0), 0u)
        << ending;
    test::ResetBackEndState();
    appSettings.internetChessServerMode = true;
    appSettings.internetChessServerCommPort = "/nonexistent/ttyX";
    ending = Ending(StartupPhase2);
    EXPECT_EQ(ending.rfind("1: Fatal Error: Could not open comm port /nonexistent/ttyX:\n", 0), 0u)
        << ending;
}

// The engine's name is the first word of its command without directory or arguments, so
// "/usr/games/phalanx -l- -e" gives "phalanx". An adapter is named itself, not the engine it runs:
// polyglot, not stockfish.
TEST_F(StartupTest, VersionTextNamesTheFirstEnginesProgram) {
    BuildVersionText();
    EXPECT_EQ(controller.versionText, "Pavlor 4.2.3");
    appSettings.noChessProgram = false;
    firstEngine.command = "/usr/games/phalanx -l- -e";
    BuildVersionText();
    EXPECT_EQ(controller.versionText, "Pavlor 4.2.3 + phalanx");
    firstEngine.command = "polyglot -noini -ec stockfish";
    BuildVersionText();
    EXPECT_EQ(controller.versionText, "Pavlor 4.2.3 + polyglot");
}

// Each match option fills in the other: a game count turns match mode on, and match mode without a
// count gets one game. The second ending is not checked, because the count is what matters there.
TEST_F(StartupTest, MatchGamesAloneStartAMatch) {
    appSettings.matchGames = 3;
    EXPECT_EQ(Ending(StartupPhase2), "2: Fatal Error: Can't have a match with no chess programs");
    EXPECT_TRUE(appSettings.matchMode);
    test::ResetBackEndState();
    appSettings.noChessProgram = true;
    appSettings.matchMode = true;
    Ending(StartupPhase2);
    EXPECT_EQ(appSettings.matchGames, 1);
}

TEST_F(StartupTest, WithoutEnginesTheStartUpModeIsEnteredAtOnce) {
    appSettings.initialMode = "EditPosition";
    EXPECT_EQ(Ending(Phase1), "");
    EXPECT_EQ(Ending(StartupPhase2), "");
    EXPECT_EQ(gameMode, ModeEditPosition);
    // No event is pending because phase 2 entered the mode directly instead of scheduling phase 3
    // for later.
    EXPECT_EQ(PendingDelayedEvent(), nullptr);
    EXPECT_TRUE(BoardsEqual(frontEnd.lastBoard, standardStartPosition));
}

TEST_F(StartupTest, WithAnEngineTheLastPhaseWaitsForIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Nobody reads this pipe, so writes to the engine must not block if it fills up.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    PeerLink standIn;
    standIn.channelKind = ProcChild;
    standIn.toChannel = fds[1];
    appSettings.noChessProgram = false;
    appSettings.firstChessProgram = "phalanx";
    EXPECT_EQ(Ending(Phase1), "");
    firstEngine.process = &standIn;
    EXPECT_EQ(Ending(StartupPhase2), "");
    EXPECT_TRUE(EngineWaitActive());
    EXPECT_EQ(MessageLineText(), "Starting chess program");
    // Phase 2 returns with phase 3 scheduled after 2000 ms. The test fires that timer by hand,
    // which runs phase 3, ends the wait and clears the message.
    EXPECT_EQ(PendingDelayedEvent(), &StartupPhase3);
    EXPECT_EQ(frontEnd.LastTimer(DelayedEventTimerId)->ms, 2000);
    TimerFired(DelayedEventTimerId);
    EXPECT_FALSE(EngineWaitActive());
    EXPECT_EQ(MessageLineText(), "");
    EXPECT_EQ(gameMode, ModeBeginning);
    firstEngine.process = nullptr;
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace pavlor
