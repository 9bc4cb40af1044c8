// Blunder analysis: the dialog's checks, which engine lines belong to the displayed position, and
// the walk back through a game that writes score comments where the engine's view jumps.
#include "engines/blunder.h"

#include <gtest/gtest.h>

#include <map>

#include "analysis_fixture.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/analysis.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "frontend/command_table.h"
#include "frontend/debug_log.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// The id CheckedModeItem is expected to return while the walk runs. Plain analysis shares
// ModeAnalysis with the walk but has an item id of its own.
constexpr int AnalyzeBlunderItem = 1303;

// GoogleTest builds a new fixture for each test, so the constructor's settings are in place before
// a test body runs. The engine name matters because the expected error and message texts quote it.
class BlunderTest : public AnalysisTest {
  protected:
    BlunderTest() {
        firstEngine.displayName = "Fruit";
        appSettings.showThinking = true;
    }
    const std::string& SentFirst() const { return capture.Sent(firstEngine); }
    // Entry n belongs to the position reached after n plies, and entry 0 to the starting position.
    static std::string Comment(int position) { return gameRecord.comments[position]; }
    EngineCapture capture;
};

// 1. e4 e5 2. Nf3 Nc6, and the first move of the engine's line for each position.
void SetUpFourPlies() {
    // Afterwards the game stands at ply 4 in ModeEditGame, with White to make move 3.
    SetUpGame({"e2e4", "e7e5", "g1f3", "b8c6"});
}
// The index is the position a line starts from, so LineAt[2] opens with White's second move. A
// blunder comment on position n + 1 quotes LineAt[n], the line the engine gave before the move was
// made.
const char* const LineAt[] = {"e4 e5", "e5 Nf3", "Nf3 Nc6", "Nc6 Bb5", "Bb5 a6"};

// --- The dialog ------------------------------------------------------------------------------

struct DialogCase {
    const char* name;
    const char* time;
    const char* threshold;
    bool white, black;
    // An empty string marks values that must be accepted.
    const char* problem;
};

class DialogCheckTest : public ::testing::TestWithParam<DialogCase> {};

// One message comes back, so with several bad fields the order of the checks decides which:
// threshold, then sides, then time. Time "0", threshold "501" and no side ticked gives the
// threshold message.
TEST_P(DialogCheckTest, RefusesTheFirstWrongFieldInOrder) {
    const DialogCase& c = GetParam();
    BlunderDialogValues values{c.time, c.threshold, c.white, c.black, true, true};
    // Both outputs start at -1, outside the accepted ranges, so a field left unwritten on success
    // shows up. They are not checked for refused input.
    int seconds = -1, threshold = -1;
    EXPECT_EQ(BlunderOptionsProblem(values, seconds, threshold), c.problem);
    if (std::string(c.problem).empty()) {
        // std::stoi skips the leading blank and stops at the trailing one, so " 5 " has to come
        // back as 5.
        EXPECT_EQ(seconds, std::stoi(c.time));
        EXPECT_EQ(threshold, std::stoi(c.threshold));
    }
}

constexpr const char* BadThreshold = "Invalid threshold (0-500)";
constexpr const char* NoSide = "Please check at least white or black moves";
// A time of 0 is refused with this text too, which makes 1 the lowest accepted value.
constexpr const char* BadTime = "Invalid moves Timer time (0-60)";

// The cases sit on both sides of the limits: thresholds 0 and 500 pass while -1 and 501 fail, and
// times 1 and 60 pass while 0 and 61 fail. "2x" shows that digits followed by other text are
// refused, and the long run of nines does not fit a 64-bit integer. The lambda makes the names
// part of the test names, so they must be unique and contain no blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogCheckTest,
    ::testing::Values(DialogCase{"Defaults", "1", "200", true, true, ""},
                      DialogCase{"LowestValues", "1", "0", false, true, ""},
                      DialogCase{"HighestValues", "60", "500", true, false, ""},
                      DialogCase{"BlanksAroundNumbers", " 5 ", " 100 ", true, true, ""},
                      DialogCase{"ThresholdTooHigh", "1", "501", true, true, BadThreshold},
                      DialogCase{"ThresholdNegative", "1", "-1", true, true, BadThreshold},
                      DialogCase{"ThresholdNotANumber", "1", "2x", true, true, BadThreshold},
                      DialogCase{"ThresholdEmpty", "1", "", true, true, BadThreshold},
                      DialogCase{"ThresholdHuge", "1", "99999999999999999999", true, true,
                                 BadThreshold},
                      DialogCase{"ThresholdBeforeSides", "0", "501", false, false, BadThreshold},
                      DialogCase{"NoSide", "1", "200", false, false, NoSide},
                      DialogCase{"SidesBeforeTime", "0", "200", false, false, NoSide},
                      DialogCase{"TimeZeroDespiteTheText", "0", "200", true, true, BadTime},
                      DialogCase{"TimeTooLong", "61", "200", true, true, BadTime},
                      DialogCase{"TimeNotANumber", "one", "200", true, true, BadTime}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BlunderTest, TheDialogIsFilledFromTheOptionsAndConfirmedValuesReplaceThem) {
    // These values differ from the typed ones below, so what the dialog showed cannot be confused
    // with what was stored afterwards.
    appSettings.blunderAnalystSecond = 3;
    appSettings.blunderAnalystThreshold = 150;
    appSettings.blunderAnalystBlackMoves = false;
    // Another kind is set first, so the last check proves that confirming the dialog selects
    // blunder analysis.
    assistKind = AssistCoachLines;
    frontEnd.typed = BlunderDialogValues{"7", "90", false, true, false, false};
    EXPECT_TRUE(BlunderOptionsDialog());
    EXPECT_EQ(frontEnd.shownDialog.timeText, "3");
    EXPECT_EQ(frontEnd.shownDialog.thresholdText, "150");
    EXPECT_FALSE(frontEnd.shownDialog.blackMoves);
    EXPECT_EQ(appSettings.blunderAnalystSecond, 7);
    EXPECT_EQ(appSettings.blunderAnalystThreshold, 90);
    EXPECT_FALSE(appSettings.blunderAnalystWhiteMoves);
    EXPECT_TRUE(appSettings.blunderAnalystBlackMoves);
    EXPECT_FALSE(appSettings.blunderAnalystDeleteComments);
    EXPECT_FALSE(appSettings.blunderAnalystAbsoluteScore);
    EXPECT_EQ(assistKind, AssistBlunderAnalysis);
}

TEST_F(BlunderTest, ARefusedOrCancelledDialogChangesNothing) {
    // The threshold of 90 is valid, so the time of 0 alone causes the refusal. Since 90 also
    // differs from the stored 200, a partial write would show in the checks at the end.
    frontEnd.typed = BlunderDialogValues{"0", "90", true, true, true, true};
    EXPECT_FALSE(BlunderOptionsDialog());
    EXPECT_EQ(frontEnd.warnings,
              (std::vector<std::string>{"Option Error|" + std::string(BadTime)}));
    frontEnd.confirmDialog = false;
    frontEnd.typed = BlunderDialogValues{"9", "90", true, true, true, true};
    EXPECT_FALSE(BlunderOptionsDialog());
    EXPECT_EQ(appSettings.blunderAnalystSecond, 1);
    EXPECT_EQ(appSettings.blunderAnalystThreshold, 200);
    // The count stays at one because cancelling gives no warning of its own.
    EXPECT_EQ(frontEnd.warnings.size(), 1u);
}

// --- Starting and stopping -------------------------------------------------------------------

TEST_F(BlunderTest, AnEngineThatCannotAnalyseIsRefusedBeforeTheDialog) {
    firstEngine.canAnalyze = 0;
    AnalyzeBlunderCommand();
    EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{"Fruit does not support analysis"}));
    EXPECT_EQ(frontEnd.dialogs, 0);
    EXPECT_EQ(SentFirst(), "");
}

TEST_F(BlunderTest, ACancelledDialogStartsNothing) {
    SetUpFourPlies();
    frontEnd.confirmDialog = false;
    AnalyzeBlunderCommand();
    EXPECT_EQ(frontEnd.dialogs, 1);
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(SentFirst(), "");
}

TEST_F(BlunderTest, TheCommandStartsTheWalkAtTheDisplayedPositionInAnalysisMode) {
    SetUpFourPlies();
    gameRecord.comments[2] = "old\n";
    // The walk works on the loaded game, so its tags have to survive the change to analysis mode.
    currentTags.white = "Anderssen";
    AnalyzeBlunderCommand();
    EXPECT_EQ(gameMode, ModeAnalysis);
    EXPECT_TRUE(assistTiming && assistState.blunderActive);
    EXPECT_EQ(assistState.blunderStartPly, 4);
    EXPECT_EQ(Comment(2), "");
    // An index of 0 means that lifting the depth limit is the first thing the engine is told,
    // ahead of "analyze".
    EXPECT_EQ(SentFirst().find("sd 0\n"), 0u) << SentFirst();
    EXPECT_NE(SentFirst().find("analyze\n"), std::string::npos) << SentFirst();
    EXPECT_EQ(CheckedModeItem(), AnalyzeBlunderItem);
    EXPECT_EQ(currentTags.white, "Anderssen");
    // The front end records the notifications in order, so comparing the whole list also catches a
    // repeated one.
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true}));

    // Leaving analysis ends it and gives the engine its depth limit back.
    appSettings.searchDepth = 4;
    // Clearing here keeps the commands of the start out of the search for the restored limit.
    capture.Clear();
    EnterEditGame();
    EXPECT_FALSE(assistState.blunderActive);
    EXPECT_NE(SentFirst().find("sd 4\n"), std::string::npos) << SentFirst();
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true, false}));
    EXPECT_EQ(gameRecord.currentPly, 4);
}

TEST_F(BlunderTest, PlainAnalysisChosenDuringTheWalkEndsIt) {
    SetUpFourPlies();
    AnalyzeBlunderCommand();
    ASSERT_TRUE(RunCommandLine("Analysis Mode"));
    EXPECT_EQ(gameMode, ModeAnalysis);
    // The mode is ModeAnalysis before and after, so these two flags and the checked menu item are
    // what tell plain analysis from the walk.
    EXPECT_FALSE(assistTiming);
    EXPECT_FALSE(assistState.blunderActive);
    EXPECT_EQ(CheckedModeItem(), 177);
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true, false}));
}

TEST_F(BlunderTest, AnEngineThatRefusesToAnalyseEndsTheWalkAtOnce) {
    SetUpFourPlies();
    AnalyzeBlunderCommand();
    // The canAnalyze check let the walk start, but the engine rejects the command itself. The
    // handler then has to take back the start as well as report the error.
    ProcessEngineLine("Error (unknown command): analyze", firstEngine);
    EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{"Fruit does not support analysis"}));
    EXPECT_FALSE(assistState.blunderActive);
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true, false}));
}

TEST_F(BlunderTest, OldCommentsStayWhenTheOptionSaysSo) {
    SetUpFourPlies();
    gameRecord.comments[2] = "old\n";
    appSettings.blunderAnalystDeleteComments = false;
    // Calling this directly skips the dialog, so the option set above is the one the start reads.
    StartBlunderAnalysis();
    EXPECT_EQ(Comment(2), "old\n");
}

TEST_F(BlunderTest, AnEngineThatFallsSilentNoLongerHoldsTheFrontEndBack) {
    SetUpFourPlies();
    AnalyzeBlunderCommand();
    // The loop fires one period fewer than the limit, with no engine output in between, and the
    // walk must still count as running. The next firing reaches StalledWalkPeriods and releases
    // the front end.
    for (int i = 1; i < StalledWalkPeriods; ++i) TimerFired(AnalysisTimerId);
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true}));
    TimerFired(AnalysisTimerId);
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true, false}));
    EXPECT_EQ(MessageLineText(), "Blunder analysis: no analysis from Fruit");
}

// --- Which line belongs to the displayed position --------------------------------------------

struct PvCase {
    const char* name;
    int ply;
    const char* pv;
    const char* move;  // null: the line is not for this position
};

// BlunderTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ExtractPvTest : public BlunderTest, public ::testing::WithParamInterface<PvCase> {};

TEST_P(ExtractPvTest, FindsTheFirstMoveForTheSideToMove) {
    const PvCase& c = GetParam();
    SetUpFourPlies();
    // Setting the ply by hand picks the position without navigating. An even ply has White to move
    // and the move number is ply / 2 + 1: ply 4 is White's move 3, ply 3 is Black's move 2.
    gameRecord.currentPly = c.ply;
    thinkingStats.pvText = c.pv;
    std::string move;
    EXPECT_EQ(ExtractPvFirstMove(move), c.move != nullptr);
    if (c.move) {
        EXPECT_EQ(move, c.move);
    }
}

// A numbered line must agree with both the move number and the side: at ply 3 "2. Nc6 Bb5" is
// refused although Nc6 is legal there, because a Black move needs the "..." mark. In a plain line
// the first move has to be playable: at ply 3 Black has no Bb5, and at ply 4 the white queen
// cannot reach f7.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractPvTest,
    ::testing::Values(PvCase{"NumberedWhiteMove", 4, "3. Bb5 a6 4. Ba4", "Bb5"},
                      PvCase{"NumberedBlackMove", 3, "2. ... Nc6 3. Bb5", "Nc6"},
                      PvCase{"NumberedWrongMoveNumber", 4, "2. Bb5 a6", nullptr},
                      PvCase{"NumberedBlackMarkWithWhiteToMove", 4, "3. ... a6", nullptr},
                      PvCase{"NumberedWhiteMoveWithBlackToMove", 3, "2. Nc6 Bb5", nullptr},
                      PvCase{"PlainSan", 4, "Bb5 a6 O-O", "Bb5"},
                      PvCase{"PlainCoordinates", 3, "b8c6 f1b5", "b8c6"},
                      PvCase{"PlainMoveOfTheOtherSide", 3, "Bb5 a6", nullptr},
                      PvCase{"PlainIllegalMove", 4, "Qxf7 Kxf7", nullptr},
                      PvCase{"Empty", 4, "", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// --- The walk --------------------------------------------------------------------------------

struct WalkCase {
    const char* name;
    int scores[5];  // as the engine reports them, for positions 0..4
    bool absolute, whiteMoves, blackMoves;
    int threshold;
    // Positions missing from the map must end up without a comment, so an empty map means that the
    // walk writes nothing.
    std::map<int, std::string> comments;  // by position
};

class BlunderWalkTest : public BlunderTest, public ::testing::WithParamInterface<WalkCase> {
  protected:
    // The engine's line for the displayed position arrives once the assist period has passed.
    void EngineReports(int score, const char* pv) {
        // The values go straight into thinkingStats, past the parsing of engine output, and the
        // flag is set by hand in place of the timer. All of it must be ready before the step is
        // called.
        thinkingStats.score = score;
        thinkingStats.pvText = pv;
        assistTimerElapsed = true;
        BlunderAnalysisStep("analysis text");
    }
};

TEST_P(BlunderWalkTest, CommentsTheMovesWhereTheScoreJumps) {
    const WalkCase& c = GetParam();
    appSettings.blunderAnalystAbsoluteScore = c.absolute;
    appSettings.blunderAnalystWhiteMoves = c.whiteMoves;
    appSettings.blunderAnalystBlackMoves = c.blackMoves;
    appSettings.blunderAnalystThreshold = c.threshold;
    appSettings.blunderAnalystSecond = 2;
    SetUpFourPlies();
    // The command is bypassed here, so the mode and the timing flag it would set are set by hand.
    // That also keeps "analyze" out of the exact command list checked below.
    gameMode = ModeAnalysis;
    assistTiming = true;
    StartBlunderAnalysis();
    // A move can be judged once the position before it has a score, so the report for position 2
    // writes the comment on position 3. The assertion stops the test if a report did not take the
    // walk back exactly one ply, since later scores would then be paired with the wrong positions.
    for (int ply = 4; ply >= 0; --ply) {
        ASSERT_EQ(gameRecord.currentPly, ply);
        EngineReports(c.scores[ply], LineAt[ply]);
    }
    // The report for position 0 ends the walk without another step, so five reports give four
    // "undo" commands.
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_FALSE(assistState.blunderActive);
    for (int position = 0; position <= 4; ++position) {
        auto it = c.comments.find(position);
        EXPECT_EQ(Comment(position), it == c.comments.end() ? "" : it->second) << position;
    }
    // One "undo" per step back; the engine analyses the first position last.
    EXPECT_EQ(SentFirst(), "sd 0\nundo\nundo\nundo\nundo\n");
    ASSERT_NE(frontEnd.LastTimer(AnalysisTimerId), nullptr);
    // The option is in seconds and the timer in milliseconds.
    EXPECT_EQ(frontEnd.LastTimer(AnalysisTimerId)->ms, 2000);
}

// In WhiteBlunder the score falls from 80 at position 2 to -150 at position 3, a change of 230
// against a threshold of 200, so position 3 gets both scores and the line from position 2. With
// -119 the change is 199 and nothing is written. From the side to move, scores at odd positions
// change sign: 150 at position 3 counts as -150. At threshold 0 even a gain for the mover is
// commented, such as White's 50 to 60 at position 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlunderWalkTest,
    ::testing::Values(
        WalkCase{"WhiteBlunder",
                 {50, 60, 80, -150, 30},
                 true,
                 true,
                 true,
                 200,
                 {{3, "[score=-150](Nf3 Nc6 score=80)\n"}}},
        WalkCase{"ChangeBelowTheThreshold", {50, 60, 80, -119, 30}, true, true, true, 200, {}},
        WalkCase{"BlackBlunder",
                 {50, 60, 80, 40, 300},
                 true,
                 true,
                 true,
                 200,
                 {{4, "[score=300](Nc6 Bb5 score=40)\n"}}},
        WalkCase{"BlackMovesNotCommented", {50, 60, 80, 40, 300}, true, true, false, 200, {}},
        WalkCase{"WhiteMovesNotCommented",
                 {50, 60, 80, -150, 300},
                 true,
                 false,
                 true,
                 200,
                 {{4, "[score=300](Nc6 Bb5 score=-150)\n"}}},
        WalkCase{"ScoresFromTheSideToMove",
                 {50, -60, 80, 150, 30},
                 false,
                 true,
                 true,
                 200,
                 {{3, "[score=-150](Nf3 Nc6 score=80)\n"}}},
        WalkCase{"ThresholdZeroCommentsEveryMove",
                 {50, 60, 80, 40, 30},
                 true,
                 true,
                 true,
                 0,
                 {{1, "[score=60](e4 e5 score=50)\n"},
                  {2, "[score=80](e5 Nf3 score=60)\n"},
                  {3, "[score=40](Nf3 Nc6 score=80)\n"},
                  {4, "[score=30](Nc6 Bb5 score=40)\n"}}}),
    [](const auto& p) { return std::string(p.param.name); });

// TEST_F is used on the parameterised fixture to reach EngineReports. No parameter is set here, so
// GetParam must not be called.
TEST_F(BlunderWalkTest, LinesForAnotherPositionOrBeforeThePeriodAreNotRecorded) {
    SetUpFourPlies();
    gameMode = ModeAnalysis;
    StartBlunderAnalysis();
    // This line fits the position, so the period that has not passed is what keeps it from being
    // recorded.
    thinkingStats.pvText = "Bb5 a6";
    BlunderAnalysisStep("early");
    EXPECT_EQ(gameRecord.currentPly, 4);
    EngineReports(30, "Nc6 Bb5");  // Black's line while White is to move
    EXPECT_EQ(gameRecord.currentPly, 4);
    EngineReports(30, "Bb5 a6");
    EXPECT_EQ(gameRecord.currentPly, 3);
    // Recording waits for the next period.
    thinkingStats.pvText = "Nc6 Bb5";
    // Recording the previous line used up the elapsed period, so even a fitting line has to wait
    // for the timer.
    BlunderAnalysisStep("too soon");
    EXPECT_EQ(gameRecord.currentPly, 3);
}

TEST_F(BlunderTest, ABookLineEndsTheWalkWithItsComment) {
    SetUpFourPlies();
    AnalyzeBlunderCommand();
    // The numbers are depth, score, time and nodes. This line comes before the period has passed;
    // the flag set next lets the second line be recorded, which takes the walk from position 4 to
    // 3.
    ProcessEngineLine("2 15 0 100 Bb5 a6", firstEngine);
    assistTimerElapsed = true;
    ProcessEngineLine("3 20 10 900 Bb5 a6", firstEngine);
    ASSERT_EQ(gameRecord.currentPly, 3);
    capture.Clear();
    ProcessEngineLine("(only move) Nc6", firstEngine);
    EXPECT_EQ(Comment(4), "book end\n");
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_FALSE(assistState.blunderActive);
    // The capture was cleared before the book line, so this is the depth limit being restored, not
    // the command from the start.
    EXPECT_NE(SentFirst().find("sd "), std::string::npos) << SentFirst();
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true, false}));
    EXPECT_EQ(gameRecord.currentPly, 3);
}

TEST_F(BlunderTest, ABookVariationEndsTheWalkToo) {
    SetUpFourPlies();
    AnalyzeBlunderCommand();
    ProcessEngineLine("0 0 0 0 (Bb5 Bc4, book)", firstEngine);
    // The walk is still at position 4, so the comment goes to 5, one past the last move played. A
    // book line takes effect without an elapsed period.
    EXPECT_EQ(Comment(5), "book end\n");
    EXPECT_EQ(gameMode, ModeEditGame);
}

TEST_F(BlunderTest, AWalkFromAMatedFinalPositionStartsAtTheMoveBefore) {
    // Black mates with the fourth ply, so the final position has no legal move and no engine line
    // could belong to it.
    SetUpGame({"f2f3", "e7e5", "g2g4", "d8h4"});
    AnalyzeBlunderCommand();
    EXPECT_EQ(gameRecord.currentPly, 3);
    EXPECT_EQ(assistState.blunderStartPly, 3);
    // The engine has to take the mating move back before it analyses, or its lines would be for
    // another position than the displayed one.
    size_t undo = SentFirst().find("undo\n"), analyze = SentFirst().find("analyze\n");
    ASSERT_NE(undo, std::string::npos) << SentFirst();
    EXPECT_LT(undo, analyze) << SentFirst();
}

TEST_F(BlunderTest, TheEnginesVerdictOnAShownPositionDoesNotEndTheCheckedGame) {
    SetUpGame({"f2f3", "e7e5", "g2g4", "d8h4"});
    AnalyzeBlunderCommand();
    // If this ended the game, the walk would stop at ply 3 with the three moves before it still
    // unjudged.
    ProcessEngineLine("0-1 {Black mates}", firstEngine);
    EXPECT_EQ(gameMode, ModeAnalysis);
    EXPECT_TRUE(assistState.blunderActive);
    EXPECT_FALSE(currentTags.resultDetails.has_value());
    // Plain analysis keeps the engine's word.
    EnterEditGame();
    // EnterAnalysisMode is called without the menu command, so the flag that marks timed analysis
    // is cleared by hand.
    assistTiming = false;
    EnterAnalysisMode();
    ProcessEngineLine("0-1 {Black mates}", firstEngine);
    EXPECT_EQ(gameMode, ModeEndOfGame);
}

// The whole walk with a scripted engine: its exact lines for each position, scores from the side
// to move, status requests answered, the assist timer running.
TEST_F(AnalysisTest, AScriptedEnginesWalkWritesTheCommentFromItsExactLines) {
    // The waits keep the script in step with the walk: it sends a position's lines after "analyze"
    // or "undo" has arrived. Seen from White, the scores for positions 0 to 4 are 50, 60, 80, -150
    // and 30, so the drop of 230 at position 3 passes the default threshold of 200 while the later
    // rise of 180 does not.
    ScriptedEngine engine = MakeScriptedEngine(
        "on ping * => pong $1\n"
        "on . => stat01: 100 1000 5 0 20\n"
        "send feature ping=1 setboard=1 analyze=1 sigint=0 myname=\"Scripted Engine\" done=1\n"
        "wait analyze\n"
        "send 5 30 100 1000 Bb5 a6\n"
        "wait undo\n"
        "send 5 150 100 1000 Nc6 Bb5\n"  // Black to move: White's view is -150
        "wait undo\n"
        "send 5 80 100 1000 Nf3 Nc6\n"
        "send     Bc4\n"
        "wait undo\n"
        "send 5 -60 100 1000 e5 Nf3\n"
        "wait undo\n"
        "send 5 50 100 1000 e4 e5\n");
    firstEngine.command = engine.command;
    std::string log = ScratchDirectory() + "/pavlor.debug";
    appSettings.debugMode = true;
    OpenDebugLog(log.c_str());
    // The destructor closes the log even when a failed ASSERT returns from the test early.
    struct LogCloser {
        ~LogCloser() { CloseDebugLog(); }
    } closer;
    appSettings.blunderAnalystAbsoluteScore = false;
    SetUpFourPlies();
    StartEngine(firstEngine);
    ASSERT_TRUE(engine.WaitForReceived(frontEnd, "accepted done"));
    // In force mode the engine takes moves without answering them. The game was set up before the
    // engine started, so the four plies are replayed to bring its board to the displayed position.
    SendToEngine("force\n", firstEngine);
    for (int ply = 0; ply < 4; ++ply) SendMoveToEngine(ply, firstEngine);
    AnalyzeBlunderCommand();
    ASSERT_EQ(gameMode, ModeAnalysis);
    ASSERT_TRUE(frontEnd.RunWithTimers([] { return !assistState.blunderActive; }, 30000))
        << "walk stopped at ply " << gameRecord.currentPly << "\n"
        << ReadFile(log);
    EXPECT_EQ(gameRecord.currentPly, 0) << ReadFile(log);
    // Bc4 came on a separate indented line, so its presence here proves that it was joined to the
    // line before it.
    EXPECT_EQ(gameRecord.comments[3], "[score=-150](Nf3 Nc6 Bc4 score=80)\n");
    for (int position : {1, 2, 4}) EXPECT_EQ(gameRecord.comments[position], "") << position;
    EXPECT_EQ(frontEnd.walkRunning, (std::vector<bool>{true, false}));
    // The newlines on both sides find a "." alone on its line, which is the status request, rather
    // than a dot inside other text.
    EXPECT_NE(engine.Received().find("\n.\n"), std::string::npos) << engine.Received();
}

struct CommentCase {
    const char* name;
    int ply;
    const char* text;
    bool blackMoves;
    const char* comment;  // what position ply + 1 holds after it
};

class AddCommentTest : public BlunderTest, public ::testing::WithParamInterface<CommentCase> {};

TEST_P(AddCommentTest, ReplacesTheCommentAfterTheJudgedMove) {
    const CommentCase& c = GetParam();
    SetUpFourPlies();
    // This text differs from the new comments, so replaced, removed and untouched can be told
    // apart.
    gameRecord.comments[c.ply + 1] = "before\n";
    gameRecord.currentPly = c.ply;
    appSettings.blunderAnalystBlackMoves = c.blackMoves;
    AddBlunderComment(c.text);
    EXPECT_EQ(Comment(c.ply + 1), c.comment);
}

// Ply 2 judges a White move and ply 3 a Black one, so with Black switched off ply 3 keeps
// "before\n" while ply 2 is still written. Text made of newlines alone trims to nothing and
// removes the old comment instead of leaving a blank line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddCommentTest,
    ::testing::Values(CommentCase{"OneNewlineAtTheEnd", 2, "[score=1](e4 score=2)", true,
                                  "[score=1](e4 score=2)\n"},
                      CommentCase{"OuterNewlinesDropped", 2, "\n\nbook end\n\n", true,
                                  "book end\n"},
                      CommentCase{"EmptyRemoves", 2, "\n", true, ""},
                      CommentCase{"SideSwitchedOff", 3, "book end", false, "before\n"},
                      CommentCase{"OtherSideStillCommented", 2, "book end", false, "book end\n"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pavlor::test
