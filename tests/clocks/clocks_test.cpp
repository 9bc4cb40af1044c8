/*
 * Drives the chess clocks without real waiting: tests set the mode, the record length and the
 * remaining times, advance a fake time source and fire the timer by hand. The results are read
 * from the global clock values, the game tags and what the recording front end received. Pure
 * helpers for tick delays, clock text and elapsed time are checked separately through plain calls.
 * The order of steps matters, because the length of the game record decides which side a credit or
 * charge goes to.
 */
#include "clocks/clocks.h"

#include <gtest/gtest.h>

#include "controller/game_record.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

struct DelayCase {
    long ms;
    long delay;
};

// Above one second the delay runs to the next whole second: 65432 gives 432, and 65000 gives a
// full 1000. From 1000 down to 1 it runs to the next tenth, so 850 gives 50. At zero and below
// whole seconds apply again: -300 needs 700 to reach -1000.
TEST(NextTickDelay, FiresWhenTheShownValueChanges) {
    const DelayCase cases[] = {{65432, 432},  {65000, 1000}, {850, 50}, {800, 100},
                               {1000, 100},   {1001, 1},     {0, 1000}, {-300, 700},
                               {-1000, 1000}, {1, 1},        {100, 100}};
    for (const DelayCase& c : cases) EXPECT_EQ(NextTickDelay(c.ms), c.delay) << c.ms;
}

struct TextCase {
    long ms;
    const char* text;
};

// Times round up: 101 ms shows 0.2 and 59001 ms shows 1:00. Tenths appear from 1 to 900 ms, and
// 901 already shows 0:01. Rounding up also applies below zero, so -999 shows 0:00 without a sign
// and -1001 shows - 0:01. From 86400000 ms a day field is added.
TEST(ClockText, FormatsByRange) {
    const TextCase cases[] = {
        {900, " 0.9 "},
        {1, " 0.1 "},
        {101, " 0.2 "},
        {901, "  0:01 "},
        {0, "  0:00 "},
        {59001, "  1:00 "},
        {300000, "  5:00 "},
        {3599000, " 59:59 "},
        {3600000, " 1:00:00 "},
        {86400000, " 1:00:00:00 "},
        {90061000, " 1:01:01:01 "},
        {-1001, " - 0:01 "},
        {-999, "  0:00 "},
        {-61000, " - 1:01 "},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ClockText(c.ms), c.text) << c.ms;
}

// The later time comes first. Here 1 second minus 800 ms gives 200, and swapped arguments give the
// same amount with a negative sign.
TEST(ElapsedMs, BorrowsAcrossSeconds) {
    EXPECT_EQ(ElapsedMs({10, 100}, {9, 900}), 200);
    EXPECT_EQ(ElapsedMs({9, 900}, {10, 100}), -200);
}

// Each test starts from reset back-end state with the clock on, no chess program and edit mode.
// The front end and time members are constructed before the constructor body runs the reset.
class ClockTest : public ::testing::Test {
  protected:
    ClockTest() {
        test::ResetBackEndState();
        appSettings.noChessProgram = true;
        appSettings.clockMode = true;
        gameMode = ModeEditGame;
    }
    // An odd length means that White made the last move, an even one that Black did.
    void SetRecordLength(int plies) { gameRecord.forwardMost = gameRecord.currentPly = plies; }
    test::RecordingFrontEnd frontEnd;
    test::FakeTime time;
};

TEST_F(ClockTest, PeriodsGiveEachSideItsNewTimeAfterItsOwnMoves) {
    // With an increment of -1 the control works in periods: five minutes for every 40 moves. Ply
    // 79 is White's 40th move, so White goes from 1000 to 301000; ply 80 does the same for Black,
    // and ply 81 adds nothing.
    ParseTimeControlText("5", -1, 40);
    whiteTimeLeft = blackTimeLeft = 1000;
    SetRecordLength(79);
    CreditMoveTime();
    EXPECT_EQ(whiteTimeLeft, 301000);
    EXPECT_EQ(blackTimeLeft, 1000);
    SetRecordLength(80);
    CreditMoveTime();
    EXPECT_EQ(blackTimeLeft, 301000);
    SetRecordLength(81);
    CreditMoveTime();
    EXPECT_EQ(whiteTimeLeft, 301000);
}

TEST_F(ClockTest, IncrementGoesToTheSideThatHasJustMoved) {
    ParseTimeControlText("1", 2, 40);
    whiteTimeLeft = blackTimeLeft = 60000;
    SetRecordLength(1);  // White has moved
    CreditMoveTime();
    EXPECT_EQ(whiteTimeLeft, 62000);
    EXPECT_EQ(blackTimeLeft, 60000);
    SetRecordLength(2);
    CreditMoveTime();
    EXPECT_EQ(blackTimeLeft, 62000);
}

TEST_F(ClockTest, NothingIsCreditedOnTheServerOrInReplayOrWithoutClock) {
    ParseTimeControlText("1", 2, 40);
    SetRecordLength(1);
    // White's clock is zeroed first, so a non-zero value can come only from the credit. The final
    // check, with every condition back to normal, shows that the earlier refusals were due to the
    // setting under test.
    const auto credited = [&] {
        whiteTimeLeft = 0;
        CreditMoveTime();
        return whiteTimeLeft != 0;
    };
    appSettings.internetChessServerMode = true;
    EXPECT_FALSE(credited());
    appSettings.internetChessServerMode = false;
    gameMode = ModePlayFromFile;
    EXPECT_FALSE(credited());
    gameMode = ModeEditGame;
    appSettings.clockMode = false;
    EXPECT_FALSE(credited());
    appSettings.clockMode = true;
    EXPECT_TRUE(credited());
}

// Zero already counts as fallen. The return value false means that the game goes on, so the mode
// stays unchanged.
TEST_F(ClockTest, FlagWithoutAutoCallOnlyChangesTheTitle) {
    gameMode = ModeMachineBlack;
    whiteTimeLeft = 0;
    blackTimeLeft = 5000;
    EXPECT_FALSE(TestFlagFall());
    EXPECT_TRUE(controller.whiteFlagFell);
    ASSERT_FALSE(frontEnd.titles.empty());
    EXPECT_EQ(frontEnd.titles.back(), "White's flag fell");
    EXPECT_EQ(gameMode, ModeMachineBlack);
    // A fallen flag is reported once.
    frontEnd.titles.clear();
    EXPECT_FALSE(TestFlagFall());
    EXPECT_TRUE(frontEnd.titles.empty());
    blackTimeLeft = -1;
    EXPECT_FALSE(TestFlagFall());
    EXPECT_EQ(frontEnd.titles.back(), "Both flags fell");
}

TEST_F(ClockTest, FlagWithAutoCallEndsTheGameOnTime) {
    appSettings.autoCallFlag = true;
    gameMode = ModeMachineWhite;
    whiteTimeLeft = 5000;
    blackTimeLeft = -20;
    EXPECT_TRUE(TestFlagFall());
    EXPECT_EQ(frontEnd.titles.back(), "Black's flag fell");
    EXPECT_EQ(currentTags.result, ResultWhiteWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "White wins on time");
    EXPECT_EQ(gameMode, ModeEndOfGame);
}

TEST_F(ClockTest, SetClocksToStartClearsFlagsAndTitle) {
    // "0:30" is read as minutes and seconds, giving 30000 ms. In server mode the same call starts
    // the clock at 0 instead.
    ParseTimeControlText("0:30", 0, 40);
    controller.whiteFlagFell = true;
    whiteTimeLeft = -5;
    SetClocksToStart();
    EXPECT_EQ(whiteTimeLeft, 30000);
    EXPECT_EQ(blackTimeLeft, 30000);
    EXPECT_FALSE(controller.whiteFlagFell);
    ASSERT_FALSE(frontEnd.titles.empty());
    EXPECT_EQ(frontEnd.titles.back(), "Pavlor");
    appSettings.internetChessServerMode = true;
    SetClocksToStart();
    EXPECT_EQ(whiteTimeLeft, 0);
}

TEST_F(ClockTest, TicksChargeTheMoverAndShowTheValueTheTickWasMeantFor) {
    ParseTimeControlText("1", 0, 40);
    gameMode = ModeMachineBlack;
    SetClocksToStart();
    RunClockOfMover();
    ASSERT_NE(frontEnd.LastTimer(ClockTimerId), nullptr);
    EXPECT_EQ(frontEnd.LastTimer(ClockTimerId)->ms, 1000);
    // The timer fires 10 ms early: the clock shows the whole second it was armed for.
    time.Advance(990);
    frontEnd.clocks.clear();
    TimerFired(ClockTimerId);
    EXPECT_EQ(whiteTimeLeft, 59010);
    ASSERT_FALSE(frontEnd.clocks.empty());
    EXPECT_TRUE(frontEnd.clocks.back().white);
    EXPECT_EQ(frontEnd.clocks.back().ms, 59000);
    // 10 ms remain until the clock really reaches 59000, which is already shown, so the next tick
    // adds a full second and lands on 58000.
    EXPECT_EQ(frontEnd.LastTimer(ClockTimerId)->ms, 1010);
    EXPECT_EQ(blackTimeLeft, 60000);
}

TEST_F(ClockTest, LastSecondTicksInTenthsAndTheFlagStopsTheClock) {
    ParseTimeControlText("0:01", 0, 40);
    appSettings.autoCallFlag = true;
    gameMode = ModeMachineBlack;
    SetClocksToStart();
    RunClockOfMover();
    EXPECT_EQ(frontEnd.LastTimer(ClockTimerId)->ms, 100);
    // Ten ticks of 100 ms use up the second exactly. The bound keeps the test from looping for
    // ever if the fallen flag fails to stop the timer.
    for (int i = 0; i < 10 && TimerRunning(ClockTimerId); ++i) {
        time.Advance(frontEnd.LastTimer(ClockTimerId)->ms);
        TimerFired(ClockTimerId);
    }
    EXPECT_FALSE(TimerRunning(ClockTimerId));
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Black wins on time");
}

TEST_F(ClockTest, PassingTheClockChargesTheMoverAndRestartsForTheOther) {
    ParseTimeControlText("1", 1, 40);
    gameMode = ModeMachineBlack;
    SetClocksToStart();
    RunClockOfMover();
    time.Advance(2500);
    // The move is recorded before the clock passes, so the 2500 ms must still be charged to White
    // although Black is now to move. White ends at 58500 with the one-second increment.
    SetRecordLength(1);  // White's move was recorded
    PassClockAfterMove();
    EXPECT_EQ(whiteTimeLeft, 60000 - 2500 + 1000);
    EXPECT_EQ(blackTimeLeft, 60000);
    EXPECT_TRUE(TimerRunning(ClockTimerId));
    time.Advance(300);
    // Halting also charges the 300 ms used since the last update, here to Black, before the timer
    // stops.
    HaltClocks();
    EXPECT_EQ(blackTimeLeft, 59700);
    EXPECT_FALSE(TimerRunning(ClockTimerId));
}

TEST_F(ClockTest, NoRestartWhilePausedOrEditingOrAnalysing) {
    ParseTimeControlText("1", 0, 40);
    SetClocksToStart();
    const auto restarts = [&](GameMode mode, bool paused) {
        gameMode = mode;
        controller.pauseActive = paused;
        // Disarming first ensures that a running timer comes from this call and not from the
        // previous case.
        DisarmClockTick();
        PassClockAfterMove();
        return TimerRunning(ClockTimerId);
    };
    EXPECT_FALSE(restarts(ModeEditGame, false));
    EXPECT_FALSE(restarts(ModePlayFromFile, false));
    EXPECT_FALSE(restarts(ModeMachineWhite, true));
    EXPECT_TRUE(restarts(ModeMachineWhite, false));
    // A game between two machines restarts its clock even while pauseActive is set, unlike
    // ModeMachineWhite.
    EXPECT_TRUE(restarts(ModeTwoMachines, true));
    gameMode = ModeAnalysis;
    DisarmClockTick();
    RunClockOfMover();
    EXPECT_FALSE(TimerRunning(ClockTimerId));
}

TEST_F(ClockTest, HighlightFollowsTheDisplayedPosition) {
    SetRecordLength(3);
    // The displayed ply 2 has White to move while the end of the record, ply 3, has Black, so the
    // highlight shows which of them is used.
    gameRecord.currentPly = 2;
    frontEnd.clocks.clear();
    ShowBothClocks();
    ASSERT_EQ(frontEnd.clocks.size(), 2u);
    EXPECT_TRUE(frontEnd.clocks[0].white && frontEnd.clocks[0].highlight);
    EXPECT_FALSE(frontEnd.clocks[1].highlight);
    gameMode = ModeEditPosition;
    // While a position is edited, this flag decides the highlight in place of the ply, which is
    // still 2.
    controller.blackMovesFirst = true;
    frontEnd.clocks.clear();
    ShowBothClocks();
    EXPECT_FALSE(frontEnd.clocks[0].highlight);
    EXPECT_TRUE(frontEnd.clocks[1].highlight);
}

}  // namespace
}  // namespace pavlor
