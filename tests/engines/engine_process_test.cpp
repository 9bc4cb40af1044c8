// Engines as real processes: the scripted double prints exactly what a test needs, and Pavlor must
// answer each case as an engine user would see it, without hanging.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "controller/user_move.h"
#include "engine_fixture.h"
#include "engines/engine_commands.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Runs small scripted programs as child processes and drives the real start, write and read paths
// against them. A test writes a script, Start launches it as the first engine, and the test then
// pumps the front end with RunUntil or RunFor until a recorded message, the game record or the
// engine's own log of received lines shows the effect. Two tests skip the process and hand bytes
// straight to EngineInputReceived. The engines, the game mode, the settings and the game record
// are globals shared with the code under test, so they are set before the call that reads them.
class EngineProcessTest : public EngineTest {
  protected:
    // The scripted command has to be in firstEngine before StartEngine reads it. A failed ASSERT
    // here returns from this helper alone, and the calling test goes on.
    void Start(const std::string& script) {
        engine = MakeScriptedEngine(script);
        firstEngine.command = engine.command;
        StartEngine(firstEngine);
        ASSERT_NE(firstEngine.process, nullptr);
        pid = static_cast<int>(firstEngine.process->pid);
    }
    ScriptedEngine engine;
    // Copied out of the process record, because a test may clear firstEngine.process and still
    // need to ask whether the child is alive.
    int pid = 0;
};

// The star captures the rest of the line and $1 gives it back, so "ping 1" is answered by "pong
// 1".
constexpr const char* PingingEngine =
    "on ping * => pong $1\n"
    "send feature ping=1 setboard=1 myname=\"Scripted Engine\" colors=0 done=1\n";

TEST_F(EngineProcessTest, StartUpGreetsTheEngineAndNegotiatesItsFeatures) {
    Start(PingingEngine);
    // done is the last item on the feature line, so once its reply has arrived the whole
    // conversation can be compared exactly.
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "accepted done"));
    EXPECT_EQ(engine.Received(),
              "vexil\nprotover 2\naccepted ping\naccepted setboard\naccepted myname\n"
              "accepted colors\naccepted done\n");
    EXPECT_TRUE(firstEngine.knowsPing && firstEngine.knowsSetboard);
    EXPECT_FALSE(firstEngine.wantsColors);
    EXPECT_EQ(firstEngine.displayName, "Scripted Engine");
}

TEST_F(EngineProcessTest, AProtocolOneEngineIsOnlyGreeted) {
    firstEngine.protocol = 1;
    Start("");
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "vexil"));
    // That nothing follows the greeting can be seen only by letting time pass, enough for an
    // unwanted protover to arrive.
    frontEnd.RunFor(100);
    EXPECT_EQ(engine.Received(), "vexil\n");
}

TEST_F(EngineProcessTest, APingIsAnsweredByItsPong) {
    Start(PingingEngine);
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "accepted done"));
    // InitEngine ends with a ping only if the engine has announced ping=1, hence the wait for the
    // negotiation first.
    InitEngine(firstEngine);
    ASSERT_TRUE(frontEnd.RunUntil([] { return firstEngine.pongsReceived == 1; }));
    EXPECT_EQ(firstEngine.pingsSent, 1);
}

TEST_F(EngineProcessTest, TheEnginesMoveArrivesEvenWhenItIsSlow) {
    Start("wait e2e4\nsleep 300\nsend move e7e5\n");
    gameMode = ModeMachineBlack;
    PlayMoves({"e2e4"});
    // The 0 is the index of the half-move, so this sends e2e4 and releases the script from its
    // wait.
    SendMoveToEngine(0, firstEngine);
    ASSERT_TRUE(frontEnd.RunUntil([] { return gameRecord.forwardMost == 2; }));
    // Index 1 is Black's first move; the stored text keeps its newline.
    EXPECT_STREQ(gameRecord.moveText[1].data(), "e7e5\n");
}

TEST_F(EngineProcessTest, AnIllegalMoveFromTheEngineIsReported) {
    Start("wait e2e4\nsend move e2e5\nsend telluser after\n");
    gameMode = ModeMachineBlack;
    PlayMoves({"e2e4"});
    SendMoveToEngine(0, firstEngine);
    // The telluser line follows the bad move, so its arrival proves that the move has already been
    // dealt with.
    ASSERT_TRUE(frontEnd.RunUntil([&] { return !frontEnd.informations.empty(); }));
    EXPECT_EQ(frontEnd.errors,
              (std::vector<std::string>{"Illegal move \"e2e5\" from first machine"}));
    EXPECT_EQ(gameRecord.forwardMost, 1);
}

TEST_F(EngineProcessTest, AnEngineThatNeverAnswersLeavesTheProgramFree) {
    Start("hang\n");
    gameMode = ModeMachineBlack;
    PlayMoves({"e2e4"});
    SendMoveToEngine(0, firstEngine);
    frontEnd.RunFor(200);
    EXPECT_EQ(gameRecord.forwardMost, 1);
    // It ignores the end of its input too: quitting it must not wait for it.
    SendToEngine("quit\n", firstEngine);
    // The watch goes before the process does. Were it still in place, the end of the child's
    // output would count as an unexpected exit and end the program.
    UnwatchInput(firstEngine.input);
    firstEngine.input = nullptr;
    KillChildProcess(firstEngine.process, true);
    firstEngine.process = nullptr;
    EXPECT_TRUE(frontEnd.RunUntil([&] { return !ProcessAlive(pid); }, 30000));
}

TEST_F(EngineProcessTest, AnEngineThatExitsAtOnceEndsTheProgramWithItsMessage) {
    // Whether the greeting still reaches the pipe is a race; either way the user is told.
    try {
        // If the greeting cannot be written, the error is thrown from inside Start; otherwise the
        // exit is noticed later, while the front end runs. The catch stores the status so that
        // both paths meet in the same checks.
        Start("exit 0\n");
    } catch (const ProgramEnded& ended) {
        frontEnd.endStatus = ended.status;
    }
    ASSERT_TRUE(frontEnd.RunUntil([&] { return frontEnd.endStatus.has_value(); }));
    EXPECT_EQ(*frontEnd.endStatus, 1);
    ASSERT_EQ(frontEnd.fatals.size(), 1u);
    std::string exited =
        "Fatal Error: Error: first chess program (" + engine.command + ") exited unexpectedly";
    std::string writeFailed = "Fatal Error: Error writing to first chess program";
    // rfind with position 0 can match at the very start only, so a result of 0 means "begins
    // with". The write error is compared this way because more text may follow it.
    EXPECT_TRUE(frontEnd.fatals[0] == exited || frontEnd.fatals[0].rfind(writeFailed, 0) == 0)
        << frontEnd.fatals[0];
    EXPECT_EQ(firstEngine.process, nullptr);
}

TEST_F(EngineProcessTest, AProgramThatCannotBeStartedIsAStartupFailure) {
    firstEngine.command = "/nonexistent/engine -x";
    // The failure comes out of StartEngine itself, with no need to run the front end.
    EXPECT_THROW(StartEngine(firstEngine), ProgramEnded);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(
        frontEnd.fatals[0].rfind("Fatal Error: Startup failure on '/nonexistent/engine -x'", 0), 0u)
        << frontEnd.fatals[0];
}

TEST_F(EngineProcessTest, GarbageAndOverlongLinesAreSurvived) {
    std::string longLine(6000, 'x');
    // The escapes are doubled so that the script receives them as text and the double turns them
    // into bytes. The twenty-digit numbers do not fit a 64-bit integer. The feature line comes
    // last: its answer shows that the reader got through everything before it.
    Start(
        "send \\x01\\x02\\xff\\xfe garbage \\x1b[2J\n"
        "raw \\r\\r\\n\n"
        "send " +
        longLine +
        "\n"
        "send 99999999999999999999 -99999999999999999999 1 2 z\n"
        "send feature ping=1 done=1\n");
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "accepted done"));
    EXPECT_TRUE(firstEngine.knowsPing);
    EXPECT_TRUE(frontEnd.errors.empty());
    EXPECT_FALSE(frontEnd.endStatus.has_value());
}

TEST_F(EngineProcessTest, LinesAreCutAtTheirCarriageReturn) {
    // One write carries two lines. The first ends in a carriage return and newline and gives
    // "one"; the second is cut at its carriage return, so "junk" is dropped.
    Start("raw telluser one\\r\\ntelluser two\\rjunk\\n\n");
    ASSERT_TRUE(frontEnd.RunUntil([&] { return frontEnd.informations.size() == 2; }));
    EXPECT_EQ(frontEnd.informations, (std::vector<std::string>{"one", "two"}));
}

TEST_F(EngineProcessTest, ADirectCommandIsWrittenToTheEngine) {
    Start("");
    // Set beforehand, because DirectCommand asks its question during the call.
    frontEnd.answer = "hint";
    DirectCommand(firstEngine);
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "hint"));
    EXPECT_EQ(frontEnd.questions,
              (std::vector<std::string>{"Direct Command|Send to chess program:"}));
}

TEST_F(EngineProcessTest, TrafficIsLoggedWithTimeAndLabel) {
    std::string log = ScratchDirectory() + "/pavlor.debug";
    appSettings.debugMode = true;
    OpenDebugLog(log.c_str());
    Start("wait new\nsend pong 9\n");
    SendToEngine("new\n", firstEngine);
    // pongsReceived takes the number in the reply and is not a count: a single "pong 9" makes it
    // 9. The log is closed before it is read, so that the file is complete.
    ASSERT_TRUE(frontEnd.RunUntil([] { return firstEngine.pongsReceived == 9; }));
    CloseDebugLog();
    std::string text = ReadFile(log);
    // Each entry must start a line with its time in digits; then > marks text to the engine and <
    // text from it.
    EXPECT_TRUE(std::regex_search(text, std::regex("(^|\n)[0-9]+ >first : new\n"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("(^|\n)[0-9]+ <first : pong 9\n"))) << text;
}

TEST_F(EngineProcessTest, LinesFromAnOldSourceAreIgnored) {
    EngineCapture capture;
    InputWatch current, old;
    firstEngine.input = &current;
    char line[] = "telluser stale\n";
    // The watch passed in is compared with the engine's current one. "telluser stale" and its
    // newline make 15 bytes.
    EngineInputReceived(&old, &firstEngine, line, 15, 0);
    // A length of 0 means the end of the output. From an old watch it must not be taken for the
    // running engine's exit.
    EngineInputReceived(&old, &firstEngine, line, 0, 0);
    EXPECT_TRUE(frontEnd.informations.empty());
    EXPECT_TRUE(frontEnd.fatals.empty());
    EngineInputReceived(&current, &firstEngine, line, 15, 0);
    EXPECT_EQ(frontEnd.informations, (std::vector<std::string>{"stale"}));
    // The watch is a local of this test, so the engine must not keep pointing at it.
    firstEngine.input = nullptr;
}

TEST_F(EngineProcessTest, AReadErrorEndsTheProgramWithItsCode) {
    EngineCapture capture;
    InputWatch current;
    firstEngine.input = &current;
    firstEngine.command = "phalanx";
    char nothing[] = "";
    // A length of -1 reports a failed read, with the error code as the last argument.
    EXPECT_THROW(EngineInputReceived(&current, &firstEngine, nothing, -1, 5), ProgramEnded);
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals[0].rfind(
                  "Fatal Error: Error reading from first chess program (phalanx)", 0),
              0u)
        << frontEnd.fatals[0];
    // Cleared before the exception leaves, so the handler leaves no pointer to the watch behind.
    EXPECT_EQ(firstEngine.input, nullptr);
}

}  // namespace
}  // namespace pavlor::test

namespace pavlor::test {
namespace {

TEST_F(EngineProcessTest, TheFirstEngineIsStartedOnDemandWithTheGameSoFar) {
    engine = MakeScriptedEngine("");
    firstEngine.command = engine.command;
    // Five minutes for 40 moves without increment, which the engine later reads as "level 40 5 0".
    ParseTimeControlText("5", -1, 40);
    PlayMoves({"e2e4", "e7e5"});
    EnsureFirstEngine();
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "e7e5"));
    EXPECT_EQ(engine.Received(),
              "vexil\nprotover 2\nnew\nrandom\nlevel 40 5 0\nhard\nforce\n"
              "e2e4\ne7e5\n");
    PeerLink* running = firstEngine.process;
    // A second call finds the engine running and must keep that same process.
    EnsureFirstEngine();
    EXPECT_EQ(firstEngine.process, running);
}

TEST_F(EngineProcessTest, WithoutEnginesNothingIsStarted) {
    appSettings.noChessProgram = true;
    // This command would end the program if a start were tried, so an empty list of fatal errors
    // shows that none was.
    firstEngine.command = "/nonexistent/engine";
    EnsureFirstEngine();
    StartEngine(secondEngine);
    EXPECT_EQ(firstEngine.process, nullptr);
    EXPECT_EQ(secondEngine.process, nullptr);
    EXPECT_TRUE(frontEnd.fatals.empty());
}

// A remote shell that notes how it was called and then behaves as a silent engine.
std::string FakeRemoteShell(const std::string& dir) {
    std::string path = dir + "/rsh";
    // exec replaces the shell with cat, which reads its input until the pipe closes, so the
    // process stays alive and prints nothing.
    WriteFile(path, "#!/bin/sh\necho \"$@\" > " + dir + "/arguments\nexec cat > /dev/null\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST_F(EngineProcessTest, ARemoteEngineRunsThroughTheUsersRemoteShell) {
    std::string dir = ScratchDirectory();
    appSettings.remoteShell = FakeRemoteShell(dir);
    firstEngine.host = "box";
    firstEngine.command = "phalanx -c";
    StartEngine(firstEngine);
    // The redirection creates the file before echo fills it, so the test waits for content and not
    // for existence.
    ASSERT_TRUE(frontEnd.RunUntil([&] { return !ReadFile(dir + "/arguments").empty(); }));
    EXPECT_EQ(ReadFile(dir + "/arguments"), "box phalanx -c\n");
}

TEST_F(EngineProcessTest, TheRemoteUserIsNamedWhenGiven) {
    std::string dir = ScratchDirectory();
    appSettings.remoteShell = FakeRemoteShell(dir);
    appSettings.remoteUser = "guest";
    secondEngine.host = "box";
    secondEngine.command = "phalanx";
    StartEngine(secondEngine);
    ASSERT_TRUE(frontEnd.RunUntil([&] { return !ReadFile(dir + "/arguments").empty(); }));
    // The -l option and the user go before the host, where the remote shell expects its own
    // options.
    EXPECT_EQ(ReadFile(dir + "/arguments"), "-l guest box phalanx\n");
}

}  // namespace
}  // namespace pavlor::test
