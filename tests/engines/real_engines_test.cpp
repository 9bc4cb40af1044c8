// The engines a user meets: started, negotiated with, played against and shut down for real.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "chess/rules.h"
#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/user_move.h"
#include "engine_fixture.h"
#include "engines/engine_protocol.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Plays against installed chess engines through the same calls the program uses, and skips the
// tests of an engine that is not there. For the parameterised engines, SetUp opens a debug log and
// sets a shallow search, StartNegotiated launches the engine and waits for done=1, and the tests
// then initialise it, play or quit. The log serves as evidence of the traffic and as the message
// when a check fails. GNU Chess has a fixture of its own, because its output may not arrive while
// the test waits.
struct RealEngine {
    const char* label;
    const char* program;  // must exist for the test to run
    const char* command;
    bool (*announced)(const EngineState&);
    const char* rejectedItem;  // one feature the engine offers that Pavlor does not take
};

// Linux lists the direct children of a thread in this file, separated by spaces; for a process 42
// it is /proc/42/task/42/children. Grandchildren are not included.
std::vector<int> ChildrenOf(int pid) {
    std::istringstream text(
        ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    std::vector<int> children;
    for (int child; text >> child;) children.push_back(child);
    return children;
}

class RealEngineTest : public EngineTest, public ::testing::WithParamInterface<RealEngine> {
  protected:
    void SetUp() override {
        // A skip returns from SetUp and the test body is not run, so the lines below may count on
        // the engine being installed.
        if (!std::filesystem::exists(GetParam().program))
            GTEST_SKIP() << GetParam().program << " is not installed (scripts/bootstrap)";
        log = ScratchDirectory() + "/pavlor.debug";
        appSettings.debugMode = true;
        OpenDebugLog(log.c_str());
        // Two plies keep the engine's answers quick.
        appSettings.searchDepth = 2;
        ParseTimeControlText("5", -1, 40);
        SetClocksToStart();
        firstEngine.command = GetParam().command;
    }
    // This runs after a skipped SetUp too, when no log has been opened.
    void TearDown() override { CloseDebugLog(); }

    // Started, with every feature in: the engine has said done=1.
    void StartNegotiated() {
        // The engine's done=1 can only shorten an event that is already pending. With this one in
        // place it shows up as a delayed-event timer of 1 ms, which is what the wait below looks
        // for.
        ScheduleDelayedEvent(StartupPhase3, 2000);
        StartEngine(firstEngine);
        ASSERT_NE(firstEngine.process, nullptr);
        pid = static_cast<int>(firstEngine.process->pid);
        ASSERT_TRUE(frontEnd.RunUntil([&] {
            return !frontEnd.timers.empty() && frontEnd.timers.back().id == DelayedEventTimerId &&
                   frontEnd.timers.back().ms == 1;
        })) << ReadFile(log);
    }
    std::string Log() const { return ReadFile(log); }

    std::string log;
    int pid = 0;
};

struct FirstMove {
    // A fromFile of -1 means that no move has been noted yet.
    int fromFile = -1, fromRank = -1, toFile = -1, toRank = -1;
};

// Called for each legal move; it keeps the first and ignores the rest. Promotions are passed over
// because PlayAnyLegalMove names no promotion piece. The range test relies on the promotion kinds
// standing together in MoveKind. The ranks come before the files here, the other way round from
// UserMove.
void NoteFirstMove(BoardSquares&, RuleFlags, MoveKind kind, int fromRank, int fromFile, int toRank,
                   int toFile, void* closure) {
    auto* move = static_cast<FirstMove*>(closure);
    if (move->fromFile >= 0 || (kind >= WhitePromotesKnight && kind <= BlackPromotesKing)) return;
    *move = {fromFile, fromRank, toFile, toRank};
}

// The user plays the first legal move of the displayed position.
void PlayAnyLegalMove() {
    int ply = gameRecord.currentPly;
    // The list is made on a copy, so the recorded position stays as it is.
    BoardSquares board = gameRecord.positions[ply];
    FirstMove move;
    ListLegalMoves(board, RuleFlagsForPly(ply), EpAnyFile, NoteFirstMove, &move);
    // Fails when the position offers no legal move other than a promotion.
    ASSERT_GE(move.fromFile, 0);
    UserMove(move.fromFile, move.fromRank, move.toFile, move.toRank, 0);
}

TEST_P(RealEngineTest, FeaturesAreRecordedAsAnnouncedAndAnswered) {
    StartNegotiated();
    EXPECT_TRUE(GetParam().announced(firstEngine)) << Log();
    EXPECT_NE(Log().find(">first : accepted myname\n"), std::string::npos);
    EXPECT_NE(Log().find(std::string(">first : rejected ") + GetParam().rejectedItem + "\n"),
              std::string::npos)
        << Log();
}

TEST_P(RealEngineTest, APingAfterInitialisationComesBackAsPong) {
    StartNegotiated();
    // Comes after the negotiation, since the ping is left out until the engine has announced it.
    InitEngine(firstEngine);
    ASSERT_TRUE(firstEngine.knowsPing);
    EXPECT_TRUE(frontEnd.RunUntil([] { return firstEngine.pongsReceived == 1; })) << Log();
}

TEST_P(RealEngineTest, TheEnginePlaysAShortGameThatIsRecorded) {
    StartNegotiated();
    InitEngine(firstEngine);
    ASSERT_TRUE(frontEnd.RunUntil([] { return firstEngine.pongsReceived == 1; }));
    // Each round adds the user's move and the engine's reply, so the record must hold 2, 4 and
    // then 6 half-moves.
    for (int round = 1; round <= 3; ++round) {
        // The user thinks a moment: phalanx can lose a move when the interrupt lands between
        // printing its move and starting to ponder, sooner than anyone answers.
        frontEnd.RunUntil([] { return false; }, 300);
        PlayAnyLegalMove();
        ASSERT_EQ(gameMode, ModeMachineBlack);
        ASSERT_TRUE(frontEnd.RunUntil([&] { return gameRecord.forwardMost == 2 * round; }))
            << "round " << round << "\n"
            << Log();
    }
    // The message is evaluated only if the check fails, and then errors has a first entry.
    EXPECT_TRUE(frontEnd.errors.empty()) << frontEnd.errors[0];
    EXPECT_FALSE(frontEnd.endStatus.has_value());
    // The engine plays Black, so its moves are at the odd plies 1, 3 and 5.
    for (int ply = 1; ply < 6; ply += 2) EXPECT_NE(gameRecord.sanText[ply][0], '\0');
}

TEST_P(RealEngineTest, QuittingLeavesNoProcessBehind) {
    StartNegotiated();
    // The children are listed before quitting, because they can no longer be found through a
    // parent that has gone. Polyglot, for one, runs Stockfish as a process of its own.
    std::vector<int> family = ChildrenOf(pid);
    family.push_back(pid);
    // In the tests the end of the program arrives as an exception, so the checks below still run.
    EXPECT_THROW(ExitProgram(0), ProgramEnded);
    EXPECT_NE(Log().find(">first : quit\n"), std::string::npos);
    EXPECT_EQ(firstEngine.process, nullptr);
    for (int member : family)
        EXPECT_TRUE(frontEnd.RunUntil([&] { return !ProcessAlive(member); }, 20000))
            << "process " << member << " is still running";
}

// program is the file whose presence decides about skipping, and command is what gets started; for
// Stockfish the command is the polyglot adapter. The label becomes part of the test's name, where
// GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Engines, RealEngineTest,
    ::testing::Values(RealEngine{"Phalanx", "/usr/games/phalanx", "/usr/games/phalanx",
                                 [](const EngineState& e) {
                                     // The name is compared in full, so another Phalanx release
                                     // needs a new value here; Stockfish is matched by the
                                     // beginning of its name.
                                     return e.displayName == "Phalanx XXV" && e.knowsPing &&
                                            e.knowsSetboard && e.canAnalyze == 1 &&
                                            e.timeMode == 1 && !e.acceptsDrawOffers &&
                                            e.interruptAllowed;
                                 },
                                 "memory"},
                      RealEngine{"Stockfish", "/usr/games/stockfish",
                                 "/usr/games/polyglot -noini -ec /usr/games/stockfish",
                                 [](const EngineState& e) {
                                     return e.displayName.rfind("Stockfish", 0) == 0 &&
                                            e.knowsPing && e.knowsSetboard && e.wantsUsermove &&
                                            !e.wantsColors && !e.wantsSan && !e.interruptAllowed &&
                                            !e.terminateAllowed && e.wantsNames && e.wantsIcsHost &&
                                            e.knowsPlayother &&
                                            e.variantList.find("normal") != std::string::npos;
                                 },
                                 "option"}),
    [](const ::testing::TestParamInfo<RealEngine>& p) { return std::string(p.param.label); });

// GNU Chess holds its output back on a pipe until it exits, and calls "sd" an invalid move.
class GnuChessTest : public EngineTest {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/games/gnuchess"))
            GTEST_SKIP() << "gnuchess is not installed (scripts/bootstrap)";
        appSettings.searchDepth = 2;
        ParseTimeControlText("5", -1, 40);
        SetClocksToStart();
        firstEngine.command = "/usr/games/gnuchess -x";
        // It announces sigint=0 but holds the announcement back, and an interrupt ends it; when
        // its first lines come through while it thinks, the default would kill it.
        firstEngine.interruptAllowed = false;
    }
};

TEST_F(GnuChessTest, ASilentEngineNeitherHangsNorUpsetsTheGame) {
    StartEngine(firstEngine);
    ASSERT_NE(firstEngine.process, nullptr);
    // Kept now, as quitting clears the process record.
    int pid = static_cast<int>(firstEngine.process->pid);
    // Sent without waiting for features, since the engine may hold its announcement back until it
    // exits.
    InitEngine(firstEngine);
    // File and rank count from 0, so this is e2e4.
    UserMove(4, 1, 4, 3, 0);
    ASSERT_EQ(gameMode, ModeMachineBlack);
    frontEnd.RunFor(1000);
    // The count is 1 if the engine stays silent and more if its reply came through; both are
    // accepted.
    EXPECT_GE(gameRecord.forwardMost, 1);
    EXPECT_TRUE(frontEnd.errors.empty());
    // Checked before quitting, so that a later fatal error can only come from the exit itself.
    ASSERT_TRUE(frontEnd.fatals.empty()) << frontEnd.fatals.front();
    EXPECT_THROW(ExitProgram(0), ProgramEnded);
    EXPECT_TRUE(frontEnd.fatals.empty());
    EXPECT_TRUE(frontEnd.RunUntil([&] { return !ProcessAlive(pid); }, 20000));
}

}  // namespace
}  // namespace pavlor::test
