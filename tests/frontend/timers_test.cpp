/*
 * Checks the single delayed event and the clock, replay and analysis timers. The recording front
 * end keeps the requested timers without waiting, and the tests play the expiry by calling
 * TimerFired with the timer's id. The events are plain functions, so they note their runs in the
 * global list calls, which the fixture empties.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controller/game_record.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

std::vector<int> calls;
void First() {
    calls.push_back(1);
}
void Second() {
    calls.push_back(2);
}
// Schedules a new event from within a running one.
void Reschedules() {
    calls.push_back(3);
    ScheduleDelayedEvent(Second, 50);
}

class TimerTest : public ::testing::Test {
  protected:
    TimerTest() {
        test::ResetBackEndState();
        calls.clear();
    }
    test::RecordingFrontEnd frontEnd;
};

TEST_F(TimerTest, ASecondDelayedEventRunsThePendingOneFirst) {
    ScheduleDelayedEvent(First, 2000);
    EXPECT_EQ(PendingDelayedEvent(), &First);
    ScheduleDelayedEvent(Second, 10);
    // Nothing has expired yet: scheduling Second ran First at once, so that the one slot became
    // free without losing an event.
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_EQ(PendingDelayedEvent(), &Second);
    TimerFired(DelayedEventTimerId);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(PendingDelayedEvent(), nullptr);
    TimerFired(DelayedEventTimerId);  // a late expiry runs nothing
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TimerTest, DelayedEventMayScheduleTheNextOne) {
    ScheduleDelayedEvent(Reschedules, 5);
    TimerFired(DelayedEventTimerId);
    // The slot has to be empty before the event runs. Otherwise scheduling Second would run the
    // still pending Reschedules again, and a second 3 would appear.
    EXPECT_EQ(calls, std::vector<int>{3});
    EXPECT_EQ(PendingDelayedEvent(), &Second);
    EXPECT_EQ(frontEnd.LastTimer(DelayedEventTimerId)->ms, 50);
}

TEST_F(TimerTest, DroppedEventNeverRuns) {
    ScheduleDelayedEvent(First, 100);
    DropDelayedEvent();
    // Plays an expiry that was already on its way when the event was dropped.
    TimerFired(DelayedEventTimerId);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PendingDelayedEvent(), nullptr);
}

TEST_F(TimerTest, DisarmTellsWhetherATickWasPending) {
    EXPECT_FALSE(DisarmClockTick());
    // With nothing pending the front end is not asked to stop a timer.
    EXPECT_TRUE(frontEnd.stoppedTimers.empty());
    ArmClockTick(300);
    EXPECT_TRUE(DisarmClockTick());
    EXPECT_FALSE(DisarmClockTick());
    ArmReplayTick(1000);
    EXPECT_TRUE(DisarmReplayTick());
    EXPECT_FALSE(DisarmReplayTick());
}

TEST_F(TimerTest, AnalysisTimerIsPeriodicAndStopsOutsideAnalysis) {
    gameMode = ModeAnalysis;
    StartAnalysisTimer();
    // Starting twice must leave one timer, hence the single entry.
    StartAnalysisTimer();
    ASSERT_EQ(frontEnd.timers.size(), 1u);
    EXPECT_EQ(frontEnd.timers[0].ms, 2000);
    EXPECT_TRUE(frontEnd.timers[0].periodic);
    TimerFired(AnalysisTimerId);
    EXPECT_TRUE(TimerRunning(AnalysisTimerId));
    gameMode = ModeEditGame;
    TimerFired(AnalysisTimerId);
    EXPECT_FALSE(TimerRunning(AnalysisTimerId));
    // Without periodic updates the first tick stops it, even while analysing.
    gameMode = ModeAnalysis;
    appSettings.periodicUpdates = false;
    StartAnalysisTimer();
    TimerFired(AnalysisTimerId);
    EXPECT_FALSE(TimerRunning(AnalysisTimerId));
}

}  // namespace
}  // namespace pavlor
