// Engine thinking as the user sees it: with the last move on the message line, in the analysis
// window, and kept fresh by the periodic status requests of the analysis timer.
#include "engines/analysis.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/blunder.h"
#include "engines/coach.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

class AnalysisDisplayTest : public AnalysisTest {
  protected:
    // The base constructor has already reset the program state when this body runs, so both
    // settings last into the test. The name is what the window titles below show as "Analysis
    // (Fruit)".
    AnalysisDisplayTest() {
        appSettings.showThinking = true;
        firstEngine.displayName = "Fruit";
    }
    const std::string& SentFirst() const { return capture.Sent(firstEngine); }
    EngineCapture capture;
};

// --- The message line ------------------------------------------------------------------------

struct MoveLineCase {
    const char* name;
    GameMode mode;
    int ply;
    const char* resultDetails;  // null: the game has no result
    const char* expected;
};

class MoveWithThinkingTest : public AnalysisDisplayTest,
                             public ::testing::WithParamInterface<MoveLineCase> {};

TEST_P(MoveWithThinkingTest, ShowsTheMoveItsResultAndTheThinkingLine) {
    const MoveLineCase& c = GetParam();
    SetUpGame({"e2e4", "e7e5"});
    // Set after SetUpGame, which itself puts the game into edit mode and would overwrite the mode
    // of the case.
    gameMode = c.mode;
    // An empty string passes this check and still sets the result, which gives the bare "0-1" of
    // ResultWithoutDetails. Only null leaves the tags alone.
    if (c.resultDetails) {
        currentTags.result = ResultBlackWins;
        currentTags.resultDetails = c.resultDetails;
    }
    // The second line is there to be dropped: the expected texts end at g1f3, since the message
    // line has room for the first line of the thinking only.
    thinkingLine = "[5] +0.20 g1f3\nsecond line";
    ShowMoveWithThinking(c.ply);
    EXPECT_EQ(MessageLineText(), c.expected);
}

// Plies count from 0, so in this two-ply game ply 1 is the last move, shown as "1... e5", and ply
// 0 is "1. e4". An earlier move shows the thinking only in the two analysis modes, and the result
// goes only with the last move. Ply -1 has no move to show, so the thinking line stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveWithThinkingTest,
    ::testing::Values(
        MoveLineCase{"LastBlackMove", ModeEditGame, 1, nullptr, "1... e5  [5] +0.20 g1f3"},
        MoveLineCase{"EarlierMoveHasNoThinking", ModeEditGame, 0, nullptr, "1. e4"},
        MoveLineCase{"EarlierMoveWhileAnalysing", ModeAnalysis, 0, nullptr,
                     "1. e4  [5] +0.20 g1f3"},
        MoveLineCase{"EarlierMoveWhileAnalysingAFile", ModeAnalyzeFile, 0, nullptr,
                     "1. e4  [5] +0.20 g1f3"},
        MoveLineCase{"ResultWithDetails", ModeEditGame, 1, "White resigns",
                     "1... e5 {White resigns} 0-1  [5] +0.20 g1f3"},
        MoveLineCase{"ResultWithoutDetails", ModeEditGame, 1, "", "1... e5 0-1  [5] +0.20 g1f3"},
        MoveLineCase{"ResultOnlyWithTheLastMove", ModeEditGame, 0, "White resigns", "1. e4"},
        MoveLineCase{"BeforeTheFirstMove", ModeAnalysis, -1, nullptr, "[5] +0.20 g1f3"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnalysisDisplayTest, InPlayTheMessageLineShowsThinkingButTheWindowStaysAsItWas) {
    SetUpGame({"e2e4"});
    gameMode = ModeMachineBlack;
    // The four numbers are depth, score, time and nodes, followed by the variation. Depth 6 and
    // score 31 come out as "[6] +0.31" behind the last move, while the window gets nothing because
    // the mode is not an analysis mode and the coach is off.
    ProcessEngineLine("6 31 120 50000 d2d4 d7d5", firstEngine);
    EXPECT_EQ(MessageLineText(), "1. e4  [6] +0.31 d2d4 d7d5");
    EXPECT_TRUE(frontEnd.analysisTexts.empty());
}

// --- The analysis text -----------------------------------------------------------------------

struct TextCase {
    const char* name;
    ThinkingStats stats;
    bool periodicUpdates;
    const char* expected;
};

// Scores are in hundredths of a pawn and times in hundredths of a second: 34 reads as +0.34 and
// 250 as 00:00:02.50.
ThinkingStats Stats(int depth, int score, int time, unsigned long nodes, const char* pv) {
    ThinkingStats s;
    s.depth = depth;
    s.score = score;
    s.time = time;
    s.nodes = nodes;
    s.pvText = pv;
    return s;
}

// The engine counts the moves still to search, but the text shows the one being searched: 3 left
// of 20 gives 20 - 3 = 17, shown as "17/20".
ThinkingStats WithCounters(ThinkingStats s, int left, int total, const char* move) {
    s.movesLeft = left;
    s.movesTotal = total;
    s.searchMove = move;
    return s;
}

// A trend of 1 is shown as (--) and 2 as (++), and only behind a variation of a single move.
ThinkingStats WithTrend(ThinkingStats s, int trend) {
    s.searchTrend = trend;
    return s;
}

// With onlyMove set, the text is the variation alone. The depth, score, nodes and time given here
// must not appear in it.
ThinkingStats OnlyMove() {
    ThinkingStats s = Stats(1, 0, 1, 1, "Ke2 (only move)");
    s.onlyMove = true;
    return s;
}

class AnalysisTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AnalysisTextTest, ReadsAsTheWindowShowsIt) {
    EXPECT_EQ(AnalysisText(GetParam().stats, GetParam().periodicUpdates), GetParam().expected);
}

// The speed is nodes * 100 / time, cut to a whole number: 100000 * 100 / 250 = 40000, while 7
// nodes in more than ten hours give 0. A time of 0 counts as 1 to avoid dividing by zero, so 50
// nodes give 5000. Counters need periodic updates and at least one move left. Trailing blanks do
// not make a single move a longer line, but they stay in the text, hence the three blanks before
// (++) in the padded case.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisTextTest,
    ::testing::Values(
        TextCase{"Plain", Stats(9, 34, 250, 100000, "e2e4 e7e5"), true,
                 "depth=9 +0.34 e2e4 e7e5\nNodes: 100000 NPS: 40000\nTime: 00:00:02.50"},
        TextCase{"NegativeScoreAndLongTime", Stats(20, -105, 3723456, 7, "e7e5"), true,
                 "depth=20 -1.05 e7e5\nNodes: 7 NPS: 0\nTime: 10:20:34.56"},
        TextCase{"NoTimeCountsAsOneHundredth", Stats(1, 0, 0, 50, "e2e4"), true,
                 "depth=1 +0.00 e2e4\nNodes: 50 NPS: 5000\nTime: 00:00:00.01"},
        TextCase{"CountersWithTheSearchedMove",
                 WithCounters(Stats(7, 12, 100, 1000, "g1f3 d7d5"), 3, 20, "Nf3"), true,
                 "depth=7 17/20(Nf3) +0.12 g1f3 d7d5\nNodes: 1000 NPS: 1000\nTime: 00:00:01.00"},
        TextCase{"CountersWithoutAMove",
                 WithCounters(Stats(7, 12, 100, 1000, "g1f3 d7d5"), 3, 20, ""), true,
                 "depth=7 17/20 +0.12 g1f3 d7d5\nNodes: 1000 NPS: 1000\nTime: 00:00:01.00"},
        TextCase{"NoCountersWithoutPeriodicUpdates",
                 WithCounters(Stats(7, 12, 100, 1000, "g1f3 d7d5"), 3, 20, "Nf3"), false,
                 "depth=7 +0.12 g1f3 d7d5\nNodes: 1000 NPS: 1000\nTime: 00:00:01.00"},
        TextCase{"NoCountersWhenNoMoveIsLeft",
                 WithCounters(Stats(7, 12, 100, 1000, "g1f3"), 0, 20, "Nf3"), true,
                 "depth=7 +0.12 g1f3\nNodes: 1000 NPS: 1000\nTime: 00:00:01.00"},
        TextCase{"FallingTrendOnASingleMove", WithTrend(Stats(3, 5, 100, 10, "e2e4"), 1), true,
                 "depth=3 +0.05 e2e4 (--)\nNodes: 10 NPS: 10\nTime: 00:00:01.00"},
        TextCase{"RisingTrendOnASingleMove", WithTrend(Stats(3, 5, 100, 10, "e2e4"), 2), true,
                 "depth=3 +0.05 e2e4 (++)\nNodes: 10 NPS: 10\nTime: 00:00:01.00"},
        TextCase{"TrendOnASingleMovePaddedWithBlanks",
                 WithTrend(Stats(3, 5, 100, 10, "e2-e4  "), 2), true,
                 "depth=3 +0.05 e2-e4   (++)\nNodes: 10 NPS: 10\nTime: 00:00:01.00"},
        TextCase{"NoTrendOnALongerLine", WithTrend(Stats(3, 5, 100, 10, "e2e4 e7e5"), 2), true,
                 "depth=3 +0.05 e2e4 e7e5\nNodes: 10 NPS: 10\nTime: 00:00:01.00"},
        TextCase{"OnlyMoveIsTheMoveAlone", OnlyMove(), true, "Ke2 (only move)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnalysisDisplayTest, WhileAnalysingTheWindowGetsTheTextWithCarriageReturns) {
    gameMode = ModeAnalysis;
    thinkingStats = Stats(9, 34, 250, 100000, "e2e4 e7e5");
    // The text itself is built with plain line feeds, as the cases above show; the carriage
    // returns are added on the way to the window.
    RefreshAnalysisDisplay();
    EXPECT_EQ(frontEnd.analysisTitle, "Analysis (Fruit)");
    EXPECT_EQ(frontEnd.analysisText,
              "depth=9 +0.34 e2e4 e7e5\r\nNodes: 100000 NPS: 40000\r\nTime: 00:00:02.50");
    EXPECT_TRUE(analysisWindow.shown);
}

// The refresh tidies thinkingStats in place before deciding whether to show anything: the
// variation is cut to 100 characters and a time of 0 becomes 1. Code that reads the statistics
// afterwards sees the changed values, even in a mode that leaves the window alone.
TEST_F(AnalysisDisplayTest, ALongVariationIsCutInTheStatisticsEvenWhenNothingIsShown) {
    gameMode = ModeMachineWhite;
    thinkingStats = Stats(9, 34, 0, 100000, "");
    thinkingStats.pvText = std::string(150, 'p');
    RefreshAnalysisDisplay();
    EXPECT_EQ(thinkingStats.pvText, std::string(100, 'p'));
    EXPECT_EQ(thinkingStats.time, 1);
    EXPECT_TRUE(frontEnd.analysisTexts.empty());
    // Coach mode alone is enough to open the window path; the game mode is still ModeMachineWhite.
    // The one recorded text therefore comes from this second refresh.
    controller.coachMode = 1;
    RefreshAnalysisDisplay();
    ASSERT_EQ(frontEnd.analysisTexts.size(), 1u);
    EXPECT_NE(frontEnd.analysisText.find(std::string(100, 'p') + "\r\n"), std::string::npos);
}

// --- Status requests and the timer -----------------------------------------------------------

struct StatusCase {
    const char* name;
    bool force, answered, bookOrForced, periodicUpdates;
    bool sent;
};

class StatusRequestTest : public AnalysisDisplayTest,
                          public ::testing::WithParamInterface<StatusCase> {};

// A dot goes out when periodic updates are on and the request is either forced, or the last one
// was answered and the line is not a book or forced one. Force overrides the answer and book
// checks but not the setting, as the last case shows.
TEST_P(StatusRequestTest, SendsADotOnlyWhenDue) {
    const StatusCase& c = GetParam();
    thinkingStats.statusAnswered = c.answered;
    thinkingStats.bookOrForced = c.bookOrForced;
    appSettings.periodicUpdates = c.periodicUpdates;
    RequestStatusUpdate(c.force);
    EXPECT_EQ(SentFirst(), c.sent ? ".\n" : "");
    // Sending clears statusAnswered, which holds back further unforced requests until the engine
    // replies. A request that is not sent must leave the flag as it was.
    EXPECT_EQ(thinkingStats.statusAnswered, c.sent ? false : c.answered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusRequestTest,
    ::testing::Values(StatusCase{"Answered", false, true, false, true, true},
                      StatusCase{"Unanswered", false, false, false, true, false},
                      StatusCase{"BookLine", false, true, true, true, false},
                      StatusCase{"ForcedDespiteUnanswered", true, false, true, true, true},
                      StatusCase{"NoPeriodicUpdates", false, true, false, false, false},
                      StatusCase{"ForcedWithoutPeriodicUpdates", true, true, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnalysisDisplayTest, TheTimerAsksForStatusAndMarksTheAssistPeriod) {
    gameMode = ModeAnalysis;
    StartAnalysisTimer();
    // This tick sends the dot and so leaves the request unanswered for the next one. The assist
    // mark stays off because assistTiming is not set yet.
    TimerFired(AnalysisTimerId);
    EXPECT_EQ(SentFirst(), ".\n");
    EXPECT_FALSE(assistTimerElapsed);
    // The request is unanswered: the next tick does not ask again.
    assistTiming = true;
    // The captured text accumulates, so a single dot after two ticks means that the second sent
    // none. The assist mark and the running timer do not depend on the request being sent.
    TimerFired(AnalysisTimerId);
    EXPECT_EQ(SentFirst(), ".\n");
    EXPECT_TRUE(assistTimerElapsed);
    EXPECT_TRUE(TimerRunning(AnalysisTimerId));
}

TEST_F(AnalysisDisplayTest, TheTimerStopsOutsideAnalysisAndWithoutPeriodicUpdates) {
    // The first pass has periodic updates but the wrong mode, the second the right mode but no
    // updates. Starting the timer checks neither: it runs until its first tick, which stops it
    // without sending a dot.
    for (bool periodic : {true, false}) {
        gameMode = periodic ? ModeEditGame : ModeAnalysis;
        appSettings.periodicUpdates = periodic;
        StartAnalysisTimer();
        ASSERT_TRUE(TimerRunning(AnalysisTimerId));
        TimerFired(AnalysisTimerId);
        EXPECT_FALSE(TimerRunning(AnalysisTimerId)) << periodic;
    }
    EXPECT_EQ(SentFirst(), "");
    // The coach keeps it going in any mode.
    gameMode = ModeMachineBlack;
    appSettings.periodicUpdates = true;
    controller.coachMode = 1;
    StartAnalysisTimer();
    TimerFired(AnalysisTimerId);
    EXPECT_TRUE(TimerRunning(AnalysisTimerId));
    EXPECT_EQ(SentFirst(), ".\n");
}

TEST_F(AnalysisDisplayTest, TheTimerPeriodFollowsTheAssistKind) {
    // Without assist timing the period is 2000 ms whatever the seconds setting says. Blunder
    // analysis takes the setting, 3 * 1000 = 3000 ms, and the coach lines use a fixed 500 ms and
    // ignore it.
    struct {
        bool assist;
        AssistKind kind;
        int seconds;
        long period;
    } cases[] = {{false, AssistBlunderAnalysis, 3, 2000},
                 {true, AssistBlunderAnalysis, 3, 3000},
                 {true, AssistCoachLines, 3, 500}};
    for (const auto& c : cases) {
        assistTiming = c.assist;
        assistKind = c.kind;
        appSettings.blunderAnalystSecond = c.seconds;
        StopAnalysisTimer();
        StartAnalysisTimer();
        ASSERT_NE(frontEnd.LastTimer(AnalysisTimerId), nullptr);
        EXPECT_EQ(frontEnd.LastTimer(AnalysisTimerId)->ms, c.period);
        EXPECT_TRUE(frontEnd.LastTimer(AnalysisTimerId)->periodic);
    }
}

// --- The window ------------------------------------------------------------------------------

TEST_F(AnalysisDisplayTest, TheFirstTextCreatesTheWindowLaterOnesUpdateTheCoachPane) {
    controller.coachMode = 1;
    assistKind = AssistCoachLines;
    thinkingStats.score = 25;
    SetAnalysisText("Analysis (Fruit)", "one\ntwo");
    EXPECT_TRUE(analysisWindow.exists && analysisWindow.shown);
    EXPECT_EQ(analysisWindow.text, "one\r\ntwo");
    EXPECT_EQ(frontEnd.analysisText, "one\r\ntwo");
    EXPECT_EQ(frontEnd.coachTitle, "");
    // Only now does the coach title change, because the first text went into creating the window.
    // The score is appended as the raw number from thinkingStats, 25 and not +0.25.
    SetAnalysisText("Analysis (Fruit)", "three");
    EXPECT_EQ(frontEnd.coachTitle, "Analysis (Fruit)   [Score 25]");
    // The window was made with both panes: nothing to lay out yet.
    EXPECT_TRUE(frontEnd.coachPaneShown.empty());
}

TEST_F(AnalysisDisplayTest, TheCoachPaneComesAndGoesWithCoachModeOnly) {
    SetAnalysisText("A", "created");
    SetAnalysisText("A", "no coach");
    controller.coachMode = 2;
    SetAnalysisText("A", "coach vs white");
    controller.coachMode = 1;
    SetAnalysisText("A", "coach vs black");
    controller.coachMode = 0;
    SetAnalysisText("A", "no coach");
    // Five texts give three layout calls, as the front end is told only of a change. The first two
    // texts together account for one false, coach mode 2 gives true, going from 2 to 1 gives
    // nothing since the coach stays on, and 0 gives the last false.
    EXPECT_EQ(frontEnd.coachPaneShown, (std::vector<bool>{false, true, false}));
}

TEST_F(AnalysisDisplayTest, HidingTellsTheFrontEndOnlyOnceTheWindowExists) {
    // No text has been set yet, so there is no window and the front end must not be called. Hiding
    // later clears shown but keeps exists, so the window counts as made.
    HideAnalysisWindow();
    EXPECT_EQ(frontEnd.hides, 0);
    SetAnalysisText("A", "text");
    HideAnalysisWindow();
    EXPECT_EQ(frontEnd.hides, 1);
    EXPECT_FALSE(analysisWindow.shown);
    EXPECT_TRUE(analysisWindow.exists);
}

struct ResizeCase {
    const char* name;
    WindowRect window;
    bool coachOn;
    WindowRect expected;
};

class CoachPaneResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(CoachPaneResizeTest, KeepsThePositionAndTheMinimumSize) {
    EXPECT_EQ(CoachPaneResize(GetParam().window, GetParam().coachOn), GetParam().expected);
}

// The rectangles read left, top, right, bottom. Turning the coach on moves the bottom down by 95
// and turning it off moves it up by 95: 220 becomes 315 and 320 becomes 225. Both sides are kept
// at 100 or more: a window 50 wide and 130 high would shrink to 35 high, and becomes 100 by 100
// with its top left corner unmoved.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoachPaneResizeTest,
    ::testing::Values(ResizeCase{"Taller", {10, 20, 310, 220}, true, {10, 20, 310, 315}},
                      ResizeCase{"Shorter", {10, 20, 310, 320}, false, {10, 20, 310, 225}},
                      ResizeCase{
                          "NeverBelowTheMinimum", {10, 20, 60, 150}, false, {10, 20, 110, 120}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- A scripted engine's exact lines in analysis mode ---------------------------------------

TEST_F(AnalysisTest, AScriptedEnginesAnalysisIsShownLineByLine) {
    // The search lines wait for "analyze", so none arrives before analysis mode is entered. The
    // "--" stands between two equal results so that one variation is seen both without and with
    // its mark. The last line starts with blanks and no numbers, which makes it a continuation:
    // its moves are joined to the variation of the depth 5 line.
    ScriptedEngine engine = MakeScriptedEngine(
        "on ping * => pong $1\n"
        "on . => stat01: 250 90000 9 4 20 Nc6\n"
        "send feature ping=1 setboard=1 analyze=1 myname=\"Scripted Engine\" done=1\n"
        "wait analyze\n"
        "send 4 -35 12 4000 e7e5\n"
        "send --\n"
        "send 4 -35 12 4000 e7e5\n"
        "send 5 -20 30 9000 e7e5 g1f3\n"
        "send     b8c6 f1b5\n");
    appSettings.showThinking = true;
    firstEngine.command = engine.command;
    SetUpGame({"e2e4"});
    StartEngine(firstEngine);
    // Waiting for the answer to done=1, the last feature on the line, makes sure that the analyze
    // feature and the engine's name have been taken in before analysis starts.
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "accepted done"));
    EnterAnalysisMode();
    // The continuation is the last line the script sends unasked, so once it shows, the texts of
    // the earlier lines have been recorded too.
    ASSERT_TRUE(frontEnd.RunUntil([&] {
        return frontEnd.analysisText.find("b8c6 f1b5") != std::string::npos;
    })) << frontEnd.analysisText;
    EXPECT_EQ(frontEnd.analysisTitle, "Analysis (Scripted Engine)");
    // Searches the whole record, because analysisText holds only the latest text and the depth 4
    // lines have been replaced by now.
    auto shown = [&](const std::string& text) {
        for (const std::string& t : frontEnd.analysisTexts)
            if (t == text) return true;
        return false;
    };
    EXPECT_TRUE(shown("depth=4 -0.35 e7e5\r\nNodes: 4000 NPS: 33333\r\nTime: 00:00:00.12"));
    EXPECT_TRUE(shown("depth=4 -0.35 e7e5 (--)\r\nNodes: 4000 NPS: 33333\r\nTime: 00:00:00.12"));
    EXPECT_EQ(frontEnd.analysisText,
              "depth=5 -0.20 e7e5 g1f3 b8c6 f1b5\r\nNodes: 9000 NPS: 30000\r\nTime: 00:00:00.30");
    EXPECT_EQ(MessageLineText(), "1. e4  [5] -0.20 e7e5 g1f3 b8c6 f1b5");

    // The timer's status request is answered with the search progress.
    TimerFired(AnalysisTimerId);
    ASSERT_TRUE(frontEnd.RunUntil([&] {
        return frontEnd.analysisText.find("16/20") != std::string::npos;
    })) << frontEnd.analysisText;
    // Depth, nodes, time and counters come from the stat01 reply: 4 moves left of 20 gives 16/20,
    // and 90000 * 100 / 250 = 36000. The reply carries no score or variation, so those of the
    // depth 5 line stay.
    EXPECT_EQ(frontEnd.analysisText,
              "depth=9 16/20(Nc6) -0.20 e7e5 g1f3 b8c6 f1b5\r\nNodes: 90000 NPS: 36000\r\n"
              "Time: 00:00:02.50");
    EXPECT_TRUE(thinkingStats.statusAnswered && thinkingStats.stat01Seen);
}

TEST_F(AnalysisDisplayTest, ARejectedDepthLimitDoesNotInterruptTheAnalysis) {
    ParseTimeControlText("5", -1, 40);
    for (GameMode mode : {ModeAnalysis, ModeAnalyzeFile}) {
        gameMode = mode;
        // Cleared on each pass, since the rejection sets it and the second mode would otherwise
        // pass without any change.
        firstEngine.depthCommandForm = false;
        ProcessEngineLine("Illegal move: sd 0", firstEngine);
        EXPECT_TRUE(firstEngine.depthCommandForm);
        EXPECT_EQ(SentFirst(), "") << mode;
    }
    // Outside analysis the time control goes again, now with the depth in its other form.
    gameMode = ModeEditGame;
    appSettings.searchDepth = 3;
    ProcessEngineLine("Illegal move: sd 3", firstEngine);
    // Forty moves in 5 minutes from the time control set at the top, with the increment of -1 sent
    // as 0. The depth then goes out as "depth" and the number on separate lines in place of "sd
    // 3", because depthCommandForm is still set from the loop.
    EXPECT_NE(SentFirst().find("level 40 5 0\n"), std::string::npos) << SentFirst();
    EXPECT_NE(SentFirst().find("depth\n3\n"), std::string::npos) << SentFirst();
}

TEST_F(AnalysisDisplayTest, AnOnlyMoveStopsTheStatusRequests) {
    gameMode = ModeAnalysis;
    ProcessEngineLine("(only move) Kd8", firstEngine);
    EXPECT_EQ(frontEnd.analysisText, "Kd8 (only move)");
    // The request is unforced on purpose: as the status cases show, force would override the
    // checks that can hold a dot back.
    RequestStatusUpdate(false);
    EXPECT_EQ(SentFirst(), "");
}

}  // namespace
}  // namespace pavlor::test
