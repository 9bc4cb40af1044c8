// Analysis and coaching with the engines a user meets: the analysis text is live and belongs to the
// displayed position, and the coach lists candidate moves while the second engine plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "analysis_fixture.h"
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/startup.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/coach.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "frontend/debug_log.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

struct RealEngine {
    const char* label;
    const char* program;  // must exist for the test to run
    const char* command;
};

const RealEngine Phalanx{"Phalanx", "/usr/games/phalanx", "/usr/games/phalanx"};
const RealEngine Stockfish{"Stockfish", "/usr/games/stockfish",
                           "/usr/games/polyglot -noini -ec /usr/games/stockfish"};

class RealAnalysisTest : public AnalysisTest {
  protected:
    void TearDown() override { CloseDebugLog(); }

    bool Installed(const RealEngine& engine) { return std::filesystem::exists(engine.program); }
    void OpenLog() {
        log = ScratchDirectory() + "/pavlor.debug";
        appSettings.debugMode = true;
        OpenDebugLog(log.c_str());
        ParseTimeControlText("5", -1, 40);
        SetClocksToStart();
    }
    // Started and through its features (done=1), then initialised and caught up with its ping.
    void StartReady(EngineState& engine, const RealEngine& real) {
        engine.command = real.command;
        // The start-up wait is what an engine's done=1 cuts short.
        ScheduleDelayedEvent(StartupPhase3, 2000);
        StartEngine(engine);
        ASSERT_NE(engine.process, nullptr);
        ASSERT_TRUE(frontEnd.RunUntil([&] {
            const TimerRequest* t = frontEnd.LastTimer(DelayedEventTimerId);
            return t && t->ms == 1;
        })) << Log();
        DropDelayedEvent();
        InitEngine(engine);
        ASSERT_TRUE(frontEnd.RunUntil([&] { return engine.pongsReceived == engine.pingsSent; }))
            << Log();
    }
    std::string Log() const { return ReadFile(log); }

    std::string log;
};

// The first word of a variation is a legal move at ply.
bool FirstMoveLegalAt(const std::string& pv, int ply) {
    std::istringstream words(pv);
    std::string first;
    words >> first;
    ParsedMove move;
    return !first.empty() && ParseMoveText(first.c_str(), ply, move);
}

const std::regex AnalysisPattern(
    R"(depth=\d+(?: \d+/\d+(?:\(\S+\))?)? [+-]\d+\.\d\d (\S.*)\r\nNodes: \d+ NPS: \d+\r\nTime: \d\d:\d\d:\d\d\.\d\d)");

class LiveAnalysisTest : public RealAnalysisTest,
                         public ::testing::WithParamInterface<RealEngine> {};

TEST_P(LiveAnalysisTest, TheAnalysisTextFollowsTheEnginesSearchOfTheDisplayedPosition) {
    if (!Installed(GetParam())) GTEST_SKIP() << GetParam().program << " is not installed";
    OpenLog();
    StartReady(firstEngine, GetParam());
    // Out of the engines' books, so that they search.
    SetUpGame({"g2g4", "h7h5", "f2f3", "a7a5", "b1a3"});
    SendToEngine("force\n", firstEngine);
    for (int ply = 0; ply < 5; ++ply) SendMoveToEngine(ply, firstEngine);
    appSettings.showThinking = true;
    SendToEngine("post\n", firstEngine);
    EnterAnalysisMode();
    ASSERT_EQ(gameMode, ModeAnalysis);

    // Several texts, each a search result for Black's move.
    std::smatch match;
    auto results = [&] {
        int count = 0;
        for (const std::string& text : frontEnd.analysisTexts)
            if (std::regex_match(text, match, AnalysisPattern)) ++count;
        return count;
    };
    ASSERT_TRUE(frontEnd.RunWithTimers([&] { return results() >= 2; }, 30000))
        << frontEnd.analysisText << "\n"
        << Log();
    std::regex_match(frontEnd.analysisText, match, AnalysisPattern);
    ASSERT_FALSE(match.empty()) << frontEnd.analysisText;
    EXPECT_TRUE(FirstMoveLegalAt(thinkingStats.pvText, 5)) << thinkingStats.pvText;
    EXPECT_FALSE(thinkingStats.bookOrForced) << thinkingStats.pvText;
    EXPECT_TRUE(analysisWindow.shown);
    EXPECT_EQ(frontEnd.analysisTitle, "Analysis (" + firstEngine.displayName + ")");
    EXPECT_EQ(MessageLineText().rfind("3. Na3  [", 0), 0u) << MessageLineText();

    // Back to editing: the engine leaves analysis and the window goes.
    EnterEditGame();
    EXPECT_NE(Log().find(">first : exit\n"), std::string::npos) << Log();
    EXPECT_FALSE(analysisWindow.shown);
    EXPECT_TRUE(thinkingLine.empty());
    EXPECT_FALSE(frontEnd.endStatus.has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, LiveAnalysisTest, ::testing::Values(Phalanx, Stockfish),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(RealAnalysisTest, TheCoachListsCandidatesWhileTheSecondEnginePlays) {
    if (!Installed(Phalanx) || !Installed(Stockfish)) GTEST_SKIP() << "engines not installed";
    OpenLog();
    appSettings.searchDepth = 3;
    StartReady(firstEngine, Stockfish);
    secondEngine.command = Phalanx.command;
    CoachCommand(false);  // the user plays White against phalanx
    ASSERT_TRUE(frontEnd.RunWithTimers([] { return gameMode == ModeMachineBlack; }))
        << MessageLineText() << "\n"
        << Log();
    ASSERT_EQ(controller.coachMode, 1);
    UserMove(4, 1, 4, 3, 0);  // e2e4
    ASSERT_TRUE(frontEnd.RunWithTimers([] { return gameRecord.forwardMost == 2; })) << Log();

    // Black has answered: the coach's candidates for White appear.
    ASSERT_TRUE(frontEnd.RunWithTimers([&] {
        return gameRecord.currentPly == 2 && coachLines.entries[0].move.size() > 0 &&
               !frontEnd.coachText.empty();
    })) << Log();
    const std::regex line(R"([+-]\d+\.\d\d (\S.*))");
    std::istringstream text(frontEnd.coachText);
    std::string row;
    int rows = 0;
    while (std::getline(text, row)) {
        ASSERT_FALSE(row.empty());
        ASSERT_EQ(row.back(), '\r');
        row.pop_back();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(row, m, line)) << row;
        EXPECT_TRUE(FirstMoveLegalAt(m[1], 2)) << row;
        ++rows;
    }
    EXPECT_GE(rows, 1);
    EXPECT_LE(rows, 4);
    EXPECT_EQ(frontEnd.coachTitle.rfind("Analysis (" + firstEngine.displayName + ")   [Score ", 0),
              0u)
        << frontEnd.coachTitle;
    // The coach saw both moves of the game.
    EXPECT_NE(Log().find(">first : e2e4\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Sending Machine Move to first (coach mode)"), std::string::npos);
    EXPECT_TRUE(frontEnd.errors.empty()) << frontEnd.errors[0];
    EnterEditGame();
    EXPECT_EQ(controller.coachMode, 0);
}

}  // namespace
}  // namespace pavlor::test
