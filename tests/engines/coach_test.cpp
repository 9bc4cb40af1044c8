// Coach mode: the user plays the second engine while the first analyses every position and lists
// its candidate moves with their scores.
#include "engines/coach.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/engine_output.h"
#include "frontend/command_table.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// The size is compared first because the unsigned subtraction would wrap for a shorter text and
// compare would throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The first engine coaches and the second plays, so their commands are captured and checked apart.
class CoachTest : public AnalysisTest {
  protected:
    CoachTest() {
        firstEngine.displayName = "Fruit";
        appSettings.showThinking = true;
    }
    const std::string& SentFirst() const { return capture.Sent(firstEngine); }
    const std::string& SentSecond() const { return capture.Sent(secondEngine); }
    EngineCapture capture;
};

TEST_F(CoachTest, AnEngineThatCannotAnalyseRefusesBeforeAnythingChanges) {
    firstEngine.canAnalyze = 0;
    CoachCommand(true);
    EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{"Fruit does not support analysis"}));
    EXPECT_EQ(controller.coachMode, 0);
    EXPECT_EQ(gameMode, ModeBeginning);
    EXPECT_EQ(SentFirst() + SentSecond(), "");
}

struct StartCase {
    const char* name;
    bool vsWhite;
    std::vector<const char*> moves;
    GameMode mode;
    bool secondMoves;  // the second engine is told to go
    // An empty string means that the start must succeed.
    const char* error;
};

class CoachStartTest : public CoachTest, public ::testing::WithParamInterface<StartCase> {};

// The checks ahead of the error branch hold for both outcomes: a wrong turn keeps the second
// engine from being told to go, but coach mode stays on and the first engine still analyses.
TEST_P(CoachStartTest, TheSecondEngineTakesItsSideAndTheCoachAnalyses) {
    const StartCase& c = GetParam();
    gameMode = ModeEditGame;
    for (const char* move : c.moves) PlayMoves({move});
    CoachCommand(c.vsWhite);
    EXPECT_EQ(gameMode, c.mode);
    EXPECT_EQ(controller.coachMode, c.vsWhite ? 2 : 1);
    EXPECT_TRUE(assistTiming);
    EXPECT_EQ(assistKind, AssistCoachLines);
    EXPECT_TRUE(Contains(SentFirst(), "analyze\n")) << SentFirst();
    if (*c.error) {
        EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{c.error}));
        EXPECT_FALSE(Contains(SentSecond(), "go\n")) << SentSecond();
        return;
    }
    EXPECT_TRUE(frontEnd.errors.empty());
    // Lifting the depth limit has to be the last command the coach gets, after "analyze".
    EXPECT_TRUE(EndsWith(SentFirst(), "sd 0\n")) << SentFirst();
    // The result is compared with secondMoves, so the cases where the engine must stay quiet pass
    // through the same check. From the starting position an engine playing White gets "white"
    // before "go".
    EXPECT_EQ(EndsWith(SentSecond(), c.vsWhite && c.moves.empty() ? "white\ngo\n" : "go\n"),
              c.secondMoves)
        << SentSecond();
    EXPECT_EQ(Contains(SentSecond(), "go\n"), c.secondMoves) << SentSecond();
    EXPECT_EQ(Contains(SentSecond(), "force\n"), !c.moves.empty()) << SentSecond();
    EXPECT_EQ(coachSideFlag, c.vsWhite ? 1 : 0);
}

// An even number of plies means White is to move, so playing against White needs 0 or 2 plies here
// and against Black 1. The starting position is accepted against Black as well, without "go",
// because the user makes the first move.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoachStartTest,
    ::testing::Values(StartCase{"VsWhiteAtTheStart", true, {}, ModeMachineWhite, true, ""},
                      StartCase{"VsBlackAtTheStart", false, {}, ModeMachineBlack, false, ""},
                      StartCase{"VsBlackAfterE4", false, {"e2e4"}, ModeMachineBlack, true, ""},
                      StartCase{
                          "VsWhiteAfterE4E5", true, {"e2e4", "e7e5"}, ModeMachineWhite, true, ""},
                      StartCase{"VsWhiteWithBlackToMove",
                                true,
                                {"e2e4"},
                                ModeTwoMachines,
                                false,
                                "It is not White's turn"},
                      StartCase{"VsBlackWithWhiteToMove",
                                false,
                                {"e2e4", "e7e5"},
                                ModeTwoMachines,
                                false,
                                "It is not Black's turn"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CoachTest, TheCoachFollowsEveryPly) {
    CoachCommand(false);
    ASSERT_EQ(gameMode, ModeMachineBlack);
    capture.Clear();
    UserMove(4, 1, 4, 3, 0);  // e2e4
    EXPECT_TRUE(Contains(SentSecond(), "e2e4\n")) << SentSecond();
    EXPECT_TRUE(Contains(SentFirst(), "e2e4\n")) << SentFirst();
    capture.Clear();
    // The playing engine's reply must be passed on to the coach, or the coach would go on
    // analysing the position before it.
    ProcessEngineLine("move e7e5", secondEngine);
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_TRUE(Contains(SentFirst(), "e7e5\n")) << SentFirst();
    // Leaving coach play ends it.
    EnterEditGame();
    EXPECT_EQ(controller.coachMode, 0);
    EXPECT_TRUE(Contains(SentFirst(), "exit\n")) << SentFirst();
}

TEST_F(CoachTest, TheModeMenuCommandsRunByName) {
    struct {
        const char* name;
        int coachMode;
        GameMode mode;
    } commands[] = {{"Coach Vs Black", 1, ModeMachineBlack},
                    {"Coach Vs White", 2, ModeMachineWhite}};
    for (const auto& command : commands) {
        // Returning to edit mode first ends the coach play of the previous round, so its state
        // cannot satisfy the next checks.
        EnterEditGame();
        ASSERT_TRUE(RunCommandLine(command.name)) << command.name;
        EXPECT_EQ(controller.coachMode, command.coachMode) << command.name;
        EXPECT_EQ(gameMode, command.mode) << command.name;
    }
    EnterEditGame();
    ASSERT_TRUE(RunCommandLine("Analyze Blunder"));
    EXPECT_EQ(gameMode, ModeAnalysis);
    EXPECT_TRUE(assistState.blunderActive);
    // The coach commands before this used the other kind, so the check shows that the blunder
    // command switches it.
    EXPECT_EQ(assistKind, AssistBlunderAnalysis);
}

TEST_F(CoachTest, TheFirstCollectingPlyIsTheUsersNextPositionWhenTheEnginePlaysWhite) {
    // With the flag at 1 the second engine plays White: ply 2 is its turn, so collecting starts at
    // 3, while ply 3 is already the user's turn and stays. With the flag at 0 the ply is taken as
    // it is.
    struct {
        int sideFlag, ply, collecting;
    } cases[] = {{1, 2, 3}, {1, 3, 3}, {0, 2, 2}, {0, 3, 3}};
    SetUpGame({"e2e4", "e7e5", "g1f3"});
    for (const auto& c : cases) {
        coachSideFlag = c.sideFlag;
        gameRecord.currentPly = c.ply;
        // The flag is raised first so that the reset can be seen to clear it.
        assistTimerElapsed = true;
        ResetAssistState();
        EXPECT_EQ(assistState.coachCollectingPly, c.collecting) << c.sideFlag << " " << c.ply;
        EXPECT_FALSE(assistTimerElapsed);
    }
}

// Tests on this fixture begin at ply 3 with Black, the user's side, to move and with a candidate
// table that is open but empty.
class CoachLinesTest : public CoachTest {
  protected:
    CoachLinesTest() {
        CoachCommand(true);
        // A second position, so that the first can be gone back to.
        ProcessEngineLine("move e2e4", secondEngine);
        UserMove(4, 6, 4, 4, 0);  // e7e5
        ProcessEngineLine("move g1f3", secondEngine);
        EXPECT_EQ(gameRecord.currentPly, 3);
        // The first update at a new position starts its table; the next tick opens it.
        Line("1 0 0 1 b8c6");
        TimerFired(AnalysisTimerId);
    }
    void Line(const std::string& line) { ProcessEngineLine(line, firstEngine); }
};

// Scores arrive in hundredths of a pawn, so -15 is listed as -0.15, while the title shows the
// plain number of the latest line, even one whose move found no room. Candidates are matched by
// first move: the second g8f6 line replaces the first in its own row and does not move to the top.
TEST_F(CoachLinesTest, FourCandidatesAreListedNewestEntryFirst) {
    Line("5 -30 10 1000 b8c6 f1b5");
    Line("5 -25 10 1000 g8f6 b1c3");
    Line("5 -20 10 1000 d7d6");
    Line("5 -15 10 1000 f7f5");
    Line("5 -10 10 1000 a7a6");  // a fifth move finds no room
    EXPECT_EQ(frontEnd.coachText,
              "-0.15 f7f5\r\n-0.20 d7d6\r\n-0.25 g8f6 b1c3\r\n-0.30 b8c6 f1b5\r\n");
    EXPECT_EQ(frontEnd.coachTitle, "Analysis (Fruit)   [Score -10]");
    // A candidate seen again takes its newer line.
    Line("6 -5 20 3000 g8f6 d2d4");
    EXPECT_EQ(frontEnd.coachText,
              "-0.15 f7f5\r\n-0.20 d7d6\r\n-0.05 g8f6 d2d4\r\n-0.30 b8c6 f1b5\r\n");
}

TEST_F(CoachLinesTest, ALongLineIsCutToItsFirstSixtyFiveCharacters) {
    std::string pv = "b8c6";
    while (pv.size() < 90) pv += " f1b5";
    Line("9 12 10 1000 " + pv);
    // The limit counts the moves without the score in front. "b8c6" and twelve times " f1b5" make
    // 64 characters, so the 65th is a blank, which stays at the end of the row.
    EXPECT_EQ(frontEnd.coachText, "+0.12 " + pv.substr(0, 65) + "\r\n");
}

TEST_F(CoachLinesTest, LinesForAnotherPositionAreNotCollected) {
    // Black is to move, so a line that opens with White's e2e4 cannot belong to this position.
    Line("5 -30 10 1000 e2e4 e7e5");
    EXPECT_EQ(frontEnd.coachText, "");
}

TEST_F(CoachLinesTest, ANewPositionEmptiesThePaneUntilTheNextTick) {
    Line("5 -30 10 1000 b8c6 f1b5");
    ASSERT_NE(frontEnd.coachText, "");
    StepBackward();
    // The first line after the step empties the pane. The second, though it fits the position, is
    // still not collected because no tick has come.
    Line("5 40 10 1000 g1f3 b8c6");
    EXPECT_EQ(frontEnd.coachText, "");
    Line("5 40 10 1000 g1f3 b8c6");
    EXPECT_EQ(frontEnd.coachText, "");
    EXPECT_EQ(gameRecord.currentPly, 2);
    TimerFired(AnalysisTimerId);
    Line("5 40 10 1000 g1f3 b8c6");
    EXPECT_EQ(frontEnd.coachText, "+0.40 g1f3 b8c6\r\n");
}

TEST_F(CoachTest, BeforeTheFirstTickNothingIsCollected) {
    CoachCommand(true);
    ProcessEngineLine("5 30 10 1000 e2e4 e7e5", firstEngine);
    EXPECT_EQ(frontEnd.coachText, "");
    // Coach mode ticks every 500 ms, independent of the seconds set for the blunder walk.
    EXPECT_EQ(frontEnd.LastTimer(AnalysisTimerId)->ms, 500);
}

}  // namespace
}  // namespace pavlor::test
